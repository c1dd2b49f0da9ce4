// Measures the voice pitch espeak-ng makes for each of its pitch values: a Russian sentence is
// spoken by the male and the female voice at pitch 0, 10, ... 100 with the default pitch range,
// and the median fundamental frequency of its voiced moments is printed, as the table the
// program maps a character's pitch in Hz through (agent/voice/VoiceChoice.cpp).
//
//   pitch-table [LANGUAGE]   (default ru)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <espeak-ng/speak_lib.h>
#include <vector>

namespace {

std::vector<short> g_samples;

int collect(short* wave, int count, espeak_EVENT*)
{
    if (wave && count > 0)
        g_samples.insert(g_samples.end(), wave, wave + count);
    return 0;
}

// The median fundamental frequency of the voiced 40 ms windows (10 ms apart), by normalised
// autocorrelation between 60 and 500 Hz.
double medianF0(const std::vector<short>& samples, int rate)
{
    const int window = rate * 40 / 1000;
    const int step = rate * 10 / 1000;
    const int minLag = rate / 500;
    const int maxLag = rate / 60;
    std::vector<double> found;
    for (size_t start = 0; start + size_t(window + maxLag) < samples.size();
         start += size_t(step)) {
        const short* x = samples.data() + start;
        double energy = 0;
        for (int i = 0; i < window; ++i)
            energy += double(x[i]) * x[i];
        if (energy / window < 500.0 * 500.0)
            continue; // quiet: a pause or a soft consonant
        double best = 0;
        int bestLag = 0;
        for (int lag = minLag; lag <= maxLag; ++lag) {
            double cross = 0;
            double shifted = 0;
            for (int i = 0; i < window; ++i) {
                cross += double(x[i]) * x[i + lag];
                shifted += double(x[i + lag]) * x[i + lag];
            }
            const double r = cross / std::sqrt(energy * shifted + 1.0);
            if (r > best) {
                best = r;
                bestLag = lag;
            }
        }
        if (best > 0.7 && bestLag > 0)
            found.push_back(double(rate) / bestLag);
    }
    if (found.empty())
        return 0;
    std::nth_element(found.begin(), found.begin() + long(found.size() / 2), found.end());
    return found[found.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const char* language = argc > 1 ? argv[1] : "ru";
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (rate <= 0) {
        std::fprintf(stderr, "pitch-table: espeak-ng cannot start\n");
        return 1;
    }
    espeak_SetSynthCallback(collect);
    const char* text = "Мама мыла раму, а папа читал газету у окна. Завтра будет хороший день.";
    std::printf("pitch  male Hz  female Hz   (%s)\n", language);
    for (int pitch = 0; pitch <= 100; pitch += 10) { // beyond 100 it makes no higher voice
        std::printf("%5d", pitch);
        for (const unsigned char gender : {1, 2}) {
            espeak_VOICE wanted{};
            wanted.languages = language;
            wanted.gender = gender;
            if (espeak_SetVoiceByProperties(&wanted) != EE_OK) {
                std::fprintf(stderr, "pitch-table: no voice for %s\n", language);
                return 1;
            }
            espeak_SetParameter(espeakPITCH, pitch, 0);
            espeak_SetParameter(espeakRANGE, 50, 0);
            g_samples.clear();
            espeak_Synth(text, std::strlen(text) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                         nullptr, nullptr);
            std::printf("  %7.1f", medianF0(g_samples, rate));
        }
        std::printf("\n");
    }
    espeak_Terminate();
    return 0;
}
