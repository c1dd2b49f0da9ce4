// Writes the seed corpora of the character file fuzzers: small characters made with the
// writer (raw and compressed, with and without the optional parts), compressed streams and
// sounds.
//   acs_make_corpus FUZZ_CORPUS_DIR

#include "SampleCharacter.h"
#include "WaveSamples.h"
#include "acs/Compression.h"
#include "acs/Writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Replaces any earlier file at the path with exactly these bytes.
void save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Prefixes the stream with its output size, low byte first, as the decompress fuzzer reads it back
// from its first two bytes. For 3000 (0x0BB8) the prefix is 0xB8, 0x0B; only the low 16 bits of a
// size survive.
std::vector<uint8_t> withSize(size_t size, std::vector<uint8_t> stream)
{
    stream.insert(stream.begin(), {uint8_t(size), uint8_t(size >> 8)});
    return stream;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: acs_make_corpus FUZZ_CORPUS_DIR\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    const auto reader = root / "acs_reader";
    const auto decompress = root / "acs_decompress";
    std::filesystem::create_directories(reader);
    const auto wave = root / "acs_wave";
    std::filesystem::create_directories(decompress);
    std::filesystem::create_directories(wave);

    acs::CharacterData sample = acstest::sampleCharacter();
    save(reader / "sample-compressed.acs", acs::writeCharacter(sample));
    save(reader / "sample-raw.acs", acs::writeCharacter(sample, {false}));
    // A copy of the sample without the voice, balloon and tray icon parts, with the flags set to
    // VoiceOff and BalloonOff, and with the palette, images, sounds and animations cut down.
    acs::CharacterData bare = sample;
    bare.info.flags = acs::VoiceOff | acs::BalloonOff;
    bare.info.voice.reset();
    bare.info.balloon.reset();
    bare.info.trayIcon.reset();
    bare.info.palette.resize(16);
    bare.images.resize(2);
    bare.sounds.clear();
    bare.animations.resize(1);
    save(reader / "bare.acs", acs::writeCharacter(bare));

    for (const auto& image : sample.images) {
        if (!image.present)
            continue;
        // Rows are padded to a multiple of 4 bytes (width 5 gives stride 8), with zero padding.
        // The stream is compressed from these padded rows, and the prefixed size is the padded
        // total.
        const size_t stride = (size_t{image.width} + 3) & ~size_t{3};
        std::vector<uint8_t> rows(stride * image.height, 0);
        for (size_t y = 0; y < image.height; ++y)
            std::copy_n(image.pixels.data() + y * image.width, image.width,
                        rows.data() + y * stride);
        save(decompress /
                 ("image-" + std::to_string(image.width) + "x" + std::to_string(image.height)),
             withSize(rows.size(), acs::compress(rows)));
    }
    // The value changes every 50 bytes and cycles by 0, 1, 2 within them: i = 0..2 gives 0, 1, 2
    // and i = 50 gives 7. Above 255 it wraps in uint8_t.
    std::vector<uint8_t> runs;
    for (int i = 0; i < 3000; ++i)
        runs.push_back(uint8_t((i / 50) * 7 + (i % 3)));
    save(decompress / "runs", withSize(runs.size(), acs::compress(runs)));
    // A fixed stream prefixed with an output size of 32.
    save(decompress / "worked-example",
         withSize(32, {0x00, 0x40, 0x00, 0x04, 0x10, 0xD0, 0x90, 0x80, 0x42, 0xED, 0x98, 0x01, 0xB7,
                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    using namespace acstest;
    // A full mono block followed by a partial one, so this sound spans two blocks.
    Bytes twoBlocks = MonoBlock;
    twoBlocks.insert(twoBlocks.end(), MonoPartialBlock.begin(), MonoPartialBlock.end());
    save(wave / "adpcm-mono", adpcmWave(1, 11, 15, twoBlocks));
    save(wave / "adpcm-stereo", adpcmWave(2, 16, std::nullopt, StereoBlock));
    save(wave / "pcm-8", waveFile(33));
    save(wave / "pcm-16-stereo-stray",
         riffWave({waveChunk("fmt ", pcmFormat(2, 16)), waveChunk("data", Bytes(64, 0x55))},
                  {'L', 'I', 'S', 'T', 100, 0}));
    return 0;
}
