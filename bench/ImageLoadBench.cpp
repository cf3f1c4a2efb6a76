// Loading a data.bin whose one image is large: the player decodes it (its
// pixels are the bitmap), `lantern info` reads its chunk structure and
// header only. The file is small either way (the image is one colour), so
// the difference is the decode: time here, memory (the RGBA pixels, 4 bytes
// a pixel) in the resident size.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include "Operators/Bitmap/ExternalBitmap.h"
#include "loader/SceneLoader.h"
#include "scenefile/SceneFormat.h"

using namespace lantern;

namespace {

void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A side x side 8-bit RGBA image of zeros, deflated row by row.
std::vector<uint8_t> blankRgbaPng(uint32_t side) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, side);
    putBigEndian(header, side);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    putChunk(png, "IHDR", header);
    const std::vector<uint8_t> row(1 + size_t(side) * 4, 0);
    std::vector<uint8_t> packed, chunk(1 << 16);
    z_stream zs{};
    deflateInit(&zs, 9);
    for (uint32_t y = 0; y <= side; ++y) {
        zs.next_in = const_cast<Bytef*>(row.data());
        zs.avail_in = y < side ? static_cast<uInt>(row.size()) : 0;
        do {
            zs.next_out = chunk.data();
            zs.avail_out = static_cast<uInt>(chunk.size());
            deflate(&zs, y < side ? Z_NO_FLUSH : Z_FINISH);
            packed.insert(packed.end(), chunk.data(), chunk.data() + (chunk.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> imageDataBin(uint32_t side) {
    SceneFile scene;
    OperatorRecord image;
    image.typeId = ExternalBitmap::kTypeId;
    image.png = blankRgbaPng(side);
    scene.main.roots.push_back(std::move(image));
    return writeSceneFile(scene);
}

LoadOptions noPrecompute() {
    LoadOptions options;
    options.precompute = false;
    return options;
}

// As the player loads it: the image decoded into the bitmap.
void BM_LoadDecodingTheImage(benchmark::State& state) {
    const std::vector<uint8_t> file = imageDataBin(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(loadDemo(file, noPrecompute()));
    state.counters["fileBytes"] = double(file.size());
}
BENCHMARK(BM_LoadDecodingTheImage)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// As `lantern info` loads it: the image's structure and header only.
void BM_LoadReadingImageHeadersOnly(benchmark::State& state) {
    const std::vector<uint8_t> file = imageDataBin(static_cast<uint32_t>(state.range(0)));
    ExternalBitmap::HeadersOnly headersOnly;
    for (auto _ : state)
        benchmark::DoNotOptimize(loadDemo(file, noPrecompute()));
    state.counters["fileBytes"] = double(file.size());
}
BENCHMARK(BM_LoadReadingImageHeadersOnly)->Arg(1024)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

} // namespace
