// One sound of each codec the real characters use, decoded: by libavcodec (MPEG Layer-3,
// GSM 6.10, TrueSpeech, IMA ADPCM) and, for comparison, by the reader's own Microsoft ADPCM
// decoder. The counter "audio_s" is the sound's length: time per decode against it.

#include "acs/CharacterFile.h"
#include "codec/LibraryDecoder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace {

std::filesystem::path character(const char* name)
{
    const char* dir = std::getenv("VELMORA_SHARED_CHARACTERS");
    return std::filesystem::path(dir ? dir : VELMORA_DEFAULT_CHARACTERS) / name;
}

void decodeSound(benchmark::State& state, const char* file, size_t index)
{
    const std::filesystem::path path = character(file);
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(
            ("missing " + path.string() + " (set VELMORA_SHARED_CHARACTERS)").c_str());
        return;
    }
    const acs::CharacterFile character = acs::CharacterFile::open(path);
    const std::vector<uint8_t> wave = character.readSound(index);
    size_t frames = 0;
    uint32_t rate = 1;
    for (auto _ : state) {
        const acs::Sound sound = codec::decodeSound(wave);
        frames = sound.frames();
        rate = sound.sampleRate;
        benchmark::DoNotOptimize(sound.samples.data());
    }
    state.counters["audio_s"] = double(frames) / rate;
    state.SetBytesProcessed(int64_t(state.iterations() * wave.size()));
}

} // namespace

BENCHMARK_CAPTURE(decodeSound, mp3_stereo_44k, "real/Hearty.acs", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeSound, gsm_22k, "real/Woo.acs", 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeSound, truespeech_8k, "real/Isabella.acs", 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeSound, ima_adpcm_22k, "real/Firey.acs", 9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeSound, ms_adpcm_own, "Genie.acs", 0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
