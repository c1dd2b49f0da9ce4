// Character file benchmarks on the real characters: decompression against zlib's inflate on
// the same decoded bytes, opening for the name only, decoding every image, composing a frame.

#include "acs/CharacterFile.h"
#include "acs/Composer.h"
#include "acs/Compression.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <zlib.h>

namespace {

std::filesystem::path charactersDir()
{
    // The environment variable, when set, overrides the build-time default folder, even if it is
    // empty.
    if (const char* dir = std::getenv("VELMORA_SHARED_CHARACTERS"))
        return dir;
    return VELMORA_DEFAULT_CHARACTERS;
}

std::filesystem::path character(const char* name)
{
    return charactersDir() / name;
}

// Each benchmark calls this before any work, so a missing file is reported as a skipped run with
// the path it looked for instead of failing on open.
bool present(benchmark::State& state, const std::filesystem::path& path)
{
    if (std::filesystem::exists(path))
        return true;
    state.SkipWithError(("missing " + path.string() + " (set VELMORA_SHARED_CHARACTERS)").c_str());
    return false;
}

// Reads four bytes little-endian from offset at; for example bytes 01 02 00 00 give 513. There is
// no bounds check, so at + 3 must lie inside b.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// The compressed pixel streams of a file with their decoded sizes, and the same decoded bytes
// compressed by zlib at level 6.
struct Streams
{
    std::vector<std::vector<uint8_t>> ours;
    std::vector<std::vector<uint8_t>> zlib;
    std::vector<size_t> sizes;
    size_t totalOutput = 0;
};

// Parses each file once per process and keeps the result for later calls. This way the zlib and
// own-decoder benchmarks time the same images, and the parsing and zlib compression stay out of
// every timing loop.
const Streams& streams(const std::filesystem::path& path)
{
    static std::map<std::filesystem::path, Streams> cache;
    auto it = cache.find(path);
    if (it != cache.end())
        return it->second;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    Streams s;
    // The file is known to be valid (the tests check it); walk the image list plainly.
    const uint32_t list = le32(file, 20);
    for (uint32_t i = 0; i < le32(file, list); ++i) {
        const uint32_t at = le32(file, list + 4 + 12 * i);
        // Only images with 1 in both of these bytes are taken. Their stream length follows at at +
        // 6 and the stream data at at + 10.
        if (file[at] != 1 || file[at + 5] != 1)
            continue;
        const size_t width = file[at + 1] | file[at + 2] << 8;
        const size_t height = file[at + 3] | file[at + 4] << 8;
        // Rows are padded to a multiple of four bytes: width 13 and height 10 give 16 × 10 = 160
        // decoded bytes.
        const size_t size = ((width + 3) & ~size_t{3}) * height;
        const uint32_t dataSize = le32(file, at + 6);
        std::vector<uint8_t> stream(file.begin() + at + 10, file.begin() + at + 10 + dataSize);
        const auto decoded = acs::decompress(stream, size);
        // The buffer is sized to zlib's worst case, and compress2 then lowers zipped to the real
        // length, which the resize keeps.
        uLongf zipped = compressBound(uLong(size));
        std::vector<uint8_t> z(zipped);
        compress2(z.data(), &zipped, decoded.data(), uLong(size), 6);
        z.resize(zipped);
        s.ours.push_back(std::move(stream));
        s.zlib.push_back(std::move(z));
        s.sizes.push_back(size);
        s.totalOutput += size;
    }
    return cache.emplace(path, std::move(s)).first->second;
}

void decompressOurs(benchmark::State& state, const char* name)
{
    if (!present(state, character(name)))
        return;
    const Streams& s = streams(character(name));
    for (auto _ : state) {
        for (size_t i = 0; i < s.ours.size(); ++i)
            benchmark::DoNotOptimize(acs::decompress(s.ours[i], s.sizes[i]));
    }
    // Throughput is counted in decoded bytes, so both decoders report comparable rates whatever
    // their input sizes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.totalOutput));
}

void decompressZlib(benchmark::State& state, const char* name)
{
    if (!present(state, character(name)))
        return;
    const Streams& s = streams(character(name));
    for (auto _ : state) {
        for (size_t i = 0; i < s.zlib.size(); ++i) {
            // The output buffer is allocated inside the timed loop, as it is for the own decoder,
            // which returns a new vector.
            std::vector<uint8_t> out(s.sizes[i]);
            uLongf size = uLongf(out.size());
            uncompress(out.data(), &size, s.zlib[i].data(), uLong(s.zlib[i].size()));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.totalOutput));
}

void openNameOnly(benchmark::State& state, const char* name)
{
    if (!present(state, character(name)))
        return;
    // The file is opened again on every iteration, so the time covers opening plus one name
    // lookup.
    for (auto _ : state) {
        const auto file = acs::CharacterFile::open(character(name));
        benchmark::DoNotOptimize(file.name(0x0409));
    }
}

void decodeAllImages(benchmark::State& state, const char* name)
{
    if (!present(state, character(name)))
        return;
    // The file is opened once outside the loop, so only image decoding is timed.
    const auto file = acs::CharacterFile::open(character(name));
    for (auto _ : state) {
        for (size_t i = 0; i < file.imageCount(); ++i)
            benchmark::DoNotOptimize(file.readImage(i));
    }
    state.counters["images"] = double(file.imageCount());
}

void composeFrame(benchmark::State& state, const char* name, const char* animationName,
                  size_t frame)
{
    if (!present(state, character(name)))
        return;
    const auto file = acs::CharacterFile::open(character(name));
    const auto index = file.findAnimation(acs::fromUtf8(animationName));
    if (!index) {
        state.SkipWithError("animation missing");
        return;
    }
    // at() throws when the animation has fewer frames than the index asked for.
    const acs::Frame f = file.readAnimation(*index).frames.at(frame);
    std::map<uint32_t, acs::Image> images;
    // Images are decoded before the loop, so only composing and colour conversion are timed.
    // emplace keeps the first entry when an index repeats.
    for (const auto& placed : f.images)
        images.emplace(placed.imageIndex, file.readImage(placed.imageIndex));
    // The lookup answers null for any index not decoded above.
    const acs::ImageLookup lookup = [&images](uint32_t i) -> const acs::Image* {
        const auto it = images.find(i);
        return it == images.end() ? nullptr : &it->second;
    };
    const acs::CharacterInfo& info = file.info();
    for (auto _ : state) {
        // The canvas takes the character's size, and its pixels use palette indices, with
        // transparentIndex for empty pixels.
        const auto canvas =
            acs::composeFrame(f, lookup, info.width, info.height, info.transparentIndex);
        // Converts the indexed canvas to 32-bit colour through the character's palette.
        benchmark::DoNotOptimize(acs::toArgb32(canvas, info.palette, info.transparentIndex));
    }
    state.counters["images"] = double(f.images.size());
}

} // namespace

// Each capture names the character file, and for composeFrame also the animation and a zero-based
// frame index.
BENCHMARK_CAPTURE(decompressOurs, Genie, "Genie.acs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decompressZlib, Genie, "Genie.acs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decompressOurs, Dot, "Dot.acs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decompressZlib, Dot, "Dot.acs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decompressOurs, Otacon, "Otacon.acs")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decompressZlib, Otacon, "Otacon.acs")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openNameOnly, Genie, "Genie.acs")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openNameOnly, Dot, "Dot.acs")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openNameOnly, Otacon, "Otacon.acs")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openNameOnly, Hoss, "Hoss.acs")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeAllImages, Genie, "Genie.acs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(composeFrame, GenieGreet, "Genie.acs", "Greet", 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(composeFrame, DotWave, "Dot.acs", "Wave", 4)->Unit(benchmark::kMicrosecond);

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
