// Cost of one recomputation of every bitmap operator at 256 x 256 and
// 512 x 512 (the argument is the side). Inputs are fixed bitmaps of varied
// pixels; each iteration invalidates the operator and updates it.
//
// Goals on the 2-core machine: Blur box radius 16 both directions at 512
// within 4 ms; PerlinNoise 8 octaves within 12 ms; Transform2D within 5 ms;
// AdjustLevel2D, Merge and Rect within 1 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Operators/Bitmap/AdjustLevel2D.h"
#include "Operators/Bitmap/Blur.h"
#include "Operators/Bitmap/Canvas.h"
#include "Operators/Bitmap/CanvasSize.h"
#include "Operators/Bitmap/Displace.h"
#include "Operators/Bitmap/ExternalBitmap.h"
#include "Operators/Bitmap/Gradient.h"
#include "Operators/Bitmap/ImageSize.h"
#include "Operators/Bitmap/Merge.h"
#include "Operators/Bitmap/NormalMap.h"
#include "Operators/Bitmap/PerlinNoise.h"
#include "Operators/Bitmap/PerlinNoise2.h"
#include "Operators/Bitmap/PngCodec.h"
#include "Operators/Bitmap/Radial.h"
#include "Operators/Bitmap/Rect.h"
#include "Operators/Bitmap/RenderText2.h"
#include "Operators/Bitmap/Transform2D.h"
#include "core/ByteReader.h"

using namespace lantern;

namespace {

// Input picture for the other cases. The constructor is the only place that writes its pixels;
// resize() and compute() are empty, so an operator pulling this input again gets the same picture
// at no recomputation cost, and the measured time belongs to the operator under test.
class Source : public BitmapOperator {
  public:
    Source(int32_t side, uint32_t seed) : BitmapOperator(side, side) {
        uint32_t s = seed;
        // A linear congruential generator whose 32-bit state is stored whole as the pixel, so all
        // four bytes vary. Unsigned overflow wraps by definition, which makes the sequence
        // repeatable: a given seed yields the same picture in every run, and seeds 1 and 2 yield
        // different ones.
        for (size_t i = 0; i < bitmap_.pixelCount(); ++i) {
            s = s * 1664525u + 1013904223u;
            bitmap_.pixels()[i] = s;
        }
        clearDirty();
    }
    // Empty so that a call leaves the size and pixels set by the constructor alone.
    void resize() override {}

  protected:
    void compute() override {}
};

// Appends v as four bytes, lowest first: 512 becomes 00 02 00 00. The cast to unsigned keeps the
// shift free of sign extension for values such as int32_t(0xFF336699), which becomes 99 66 33 FF.
void putInt(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Reads the size fields of Canvas, CanvasSize and ImageSize, then constant parameters.
void readRecord(Operator& op, int32_t w, int32_t h, std::initializer_list<int32_t> params) {
    std::vector<uint8_t> rec;
    putInt(rec, w);
    putInt(rec, h);
    for (int32_t v : params) {
        // Each parameter takes five bytes, a zero byte and then its value. With the eight bytes of
        // size, Canvas's single colour makes a record of 13 bytes and CanvasSize's four parameters
        // one of 28. The values must come in the order in which the operator reads them.
        rec.push_back(0);
        putInt(rec, v);
    }
    ByteReader r(rec);
    op.readParameters(r);
}

// Shared body of the cases that take inputs of the full side. setup gets the side and two sources
// and returns an owned, fully configured operator; it may ignore what it does not need.
template <typename Setup> void runOperator(benchmark::State& state, Setup setup) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    // Declared before op and therefore destroyed after it, since setup hands the operator plain
    // addresses of these two.
    Source a(side, 1), b(side, 2);
    auto op = setup(side, a, b);
    // One update outside the timed loop, so that work done only the first time does not count.
    op->update();
    for (auto _ : state) {
        op->invalidate();
        op->update();
        benchmark::DoNotOptimize(op->getBitmap().pixels());
    }
    // Items are output pixels, 65,536 per iteration at side 256 and 262,144 at 512, so the rates
    // of the two sides can be compared directly. Widening side first keeps the whole product in 64
    // bits.
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}

// Wall-clock time steers the iteration count and the rates, while the CPU column sums all threads
// of the process. An operator that spreads its work over threads thus shows both its latency and
// its total cost.
#define BITMAP_BENCH(name)                                                                                   \
    BENCHMARK(name)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()

void BM_Canvas(benchmark::State& state) {
    runOperator(state, [](int32_t side, Source&, Source&) {
        auto op = std::make_unique<Canvas>(512, 512);
        // Canvas has no input to take a size from, so the side goes in through the record. The
        // colour needs the cast because 0xFF336699 does not fit an int32_t and braces reject
        // narrowing.
        readRecord(*op, side, side, {int32_t(0xFF336699)});
        return op;
    });
}
BITMAP_BENCH(BM_Canvas);

void BM_Rect(benchmark::State& state) {
    // The side is ignored here, as in most cases below: it reaches the operator only through the
    // size of a, while the constructor's size and the parameters stay the same for both arguments.
    runOperator(state, [](int32_t, Source& a, Source&) {
        auto op = std::make_unique<Rect>(512, 512);
        op->addInput(&a);
        op->position.setComponents({40, 50});
        op->size.setComponents({150, 120});
        op->color.setComponents(0x80FF8040u);
        return op;
    });
}
BITMAP_BENCH(BM_Rect);

void BM_Radial(benchmark::State& state) {
    runOperator(state, [](int32_t, Source& a, Source&) {
        auto op = std::make_unique<Radial>(512, 512);
        op->addInput(&a);
        op->mode.setValue(3);
        op->center.setComponents({128, 128});
        op->radius.setValue(60);
        op->inner.setComponents(0xFF00FFFFu);
        op->level.setComponents(0x80608080u);
        op->outer.setComponents(0xC0FF0000u);
        return op;
    });
}
BITMAP_BENCH(BM_Radial);

void BM_Gradient(benchmark::State& state) {
    runOperator(state, [](int32_t, Source& a, Source&) {
        auto op = std::make_unique<Gradient>(512, 512);
        op->addInput(&a);
        op->mode.setValue(0);
        op->start.setComponents({20, 30});
        op->end.setComponents({220, 200});
        op->startColor.setComponents(0xFF00FF00u);
        op->level.setComponents(0x80808080u);
        op->endColor.setComponents(0x800000FFu);
        return op;
    });
}
BITMAP_BENCH(BM_Gradient);

// Common setup of the plain and the tiled case, which differ in nothing but the tiling parameter,
// so the gap between their times is the cost of tiling.
void perlin(benchmark::State& state, bool tiled) {
    runOperator(state, [tiled](int32_t, Source& a, Source&) {
        auto op = std::make_unique<PerlinNoise>(256, 256);
        op->addInput(&a);
        op->persistence.setValue(160);
        op->octaves.setValue(8);
        op->seed.setValue(3);
        op->tiling.setValue(tiled ? 1 : 0);
        op->low.setComponents(0xFF000000u);
        op->high.setComponents(0xFFFFFFFFu);
        return op;
    });
}
void BM_PerlinNoise8(benchmark::State& state) {
    perlin(state, false);
}
void BM_PerlinNoise8Tiled(benchmark::State& state) {
    perlin(state, true);
}
BITMAP_BENCH(BM_PerlinNoise8);
BITMAP_BENCH(BM_PerlinNoise8Tiled);

void BM_PerlinNoise2(benchmark::State& state) {
    runOperator(state, [](int32_t, Source& a, Source&) {
        auto op = std::make_unique<PerlinNoise2>(256, 256);
        op->addInput(&a);
        op->firstOctave.setValue(1);
        op->lastOctave.setValue(8);
        op->seed.setValue(5);
        op->low.setComponents(0xFF400000u);
        op->high.setComponents(0xFFFFE0A0u);
        return op;
    });
}
BITMAP_BENCH(BM_PerlinNoise2);

void BM_AdjustLevel2D(benchmark::State& state) {
    runOperator(state, [](int32_t, Source& a, Source&) {
        auto op = std::make_unique<AdjustLevel2D>(256, 256);
        op->addInput(&a);
        // The input range is 16 to 240 in every byte, so source bytes of 0 to 15 and 241 to 255
        // fall outside it and those paths are exercised too. The level below differs between
        // bytes, so the channels do not all share one curve.
        op->inLow.setComponents(0x10101010u);
        op->inHigh.setComponents(0xF0F0F0F0u);
        op->level.setComponents(0x80A06080u);
        op->outLow.setComponents(0u);
        op->outHigh.setComponents(0xFFFFFFFFu);
        return op;
    });
}
BITMAP_BENCH(BM_AdjustLevel2D);

// Common setup of the blur cases. The lambda copies the four settings; amplify stays at 16
// throughout.
void blur(benchmark::State& state, int32_t shape, int32_t radius, int32_t direction, bool wrap) {
    runOperator(state, [=](int32_t, Source& a, Source&) {
        auto op = std::make_unique<Blur>(256, 256);
        op->addInput(&a);
        op->shape.setValue(shape);
        op->direction.setValue(direction);
        op->wrap.setValue(wrap ? 1 : 0);
        op->radius.setValue(radius);
        op->amplify.setValue(16);
        return op;
    });
}
// The case named in the goals: box shape, radius 16, both directions.
void BM_BlurBox16(benchmark::State& state) {
    blur(state, 0, 16, 2, false);
}
void BM_BlurBox16Wrap(benchmark::State& state) {
    blur(state, 0, 16, 2, true);
}
// Differs from BM_BlurBox16 only in the radius, so the pair shows how far the cost depends on it.
void BM_BlurBox2(benchmark::State& state) {
    blur(state, 0, 2, 2, false);
}
void BM_BlurTent16(benchmark::State& state) {
    blur(state, 1, 16, 2, false);
}
// Radius 8 here, not 16, so its time does not compare directly with the box and tent cases.
void BM_BlurGaussian8(benchmark::State& state) {
    blur(state, 2, 8, 2, false);
}
BITMAP_BENCH(BM_BlurBox16);
BITMAP_BENCH(BM_BlurBox16Wrap);
BITMAP_BENCH(BM_BlurBox2);
BITMAP_BENCH(BM_BlurTent16);
BITMAP_BENCH(BM_BlurGaussian8);

// Uses both sources, and the order of addInput matters: a is the first input, b the second.
void displace(benchmark::State& state, int32_t mode) {
    runOperator(state, [mode](int32_t, Source& a, Source& b) {
        auto op = std::make_unique<Displace>(512, 512);
        op->addInput(&a);
        op->addInput(&b);
        op->strength.setComponents({20, 30});
        op->mode.setValue(mode);
        op->wrap.setValue(1);
        return op;
    });
}
void BM_DisplaceOffsets(benchmark::State& state) {
    displace(state, 0);
}
void BM_DisplaceHeights(benchmark::State& state) {
    displace(state, 1);
}
BITMAP_BENCH(BM_DisplaceOffsets);
BITMAP_BENCH(BM_DisplaceHeights);

void BM_NormalMap(benchmark::State& state) {
    runOperator(state, [](int32_t, Source& a, Source&) {
        auto op = std::make_unique<NormalMap>(512, 512);
        op->addInput(&a);
        op->strength.setValue(4.0f);
        return op;
    });
}
BITMAP_BENCH(BM_NormalMap);

// Decoding an RGB PNG record of the side's size.
void BM_ExternalBitmap(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    Source a(side, 9);
    // Encoded once, before the loop, so only decoding is timed.
    const std::vector<uint8_t> png = encodePng(a.getBitmap());
    for (auto _ : state) {
        // A new operator and a new reader each time, so that every iteration decodes from the
        // first byte. The work happens in readParameters, not in update, which is why this case
        // does not go through runOperator.
        ExternalBitmap op;
        ByteReader r(png);
        op.readParameters(r);
        benchmark::DoNotOptimize(op.getBitmap().pixels());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BITMAP_BENCH(BM_ExternalBitmap);

void BM_RenderText2(benchmark::State& state) {
    runOperator(state, [](int32_t, Source& a, Source&) {
        auto op = std::make_unique<RenderText2>(512, 512);
        op->addInput(&a);
        op->position.setComponents({10, 100});
        op->color.setComponents(0xFFFFFFFFu);
        op->size.setValue(20);
        op->font.setValue(SimpleString("Arial"));
        op->hint.setValue(3);
        op->range.setComponents({0, 100});
        op->text.setValue(SimpleString("lantern: bitmaps"));
        return op;
    });
}
BITMAP_BENCH(BM_RenderText2);

void BM_Merge(benchmark::State& state) {
    runOperator(state, [](int32_t, Source& a, Source& b) {
        auto op = std::make_unique<Merge>(512, 512);
        op->addInput(&a);
        op->addInput(&b);
        op->colorMode.setValue(0);
        op->alphaMode.setValue(0);
        op->clamp.setValue(1);
        return op;
    });
}
BITMAP_BENCH(BM_Merge);

// Same inputs as BM_Merge with other colour and alpha modes; clamp is not set here and keeps its
// default.
void BM_MergeScreen(benchmark::State& state) {
    runOperator(state, [](int32_t, Source& a, Source& b) {
        auto op = std::make_unique<Merge>(512, 512);
        op->addInput(&a);
        op->addInput(&b);
        op->colorMode.setValue(2);
        op->alphaMode.setValue(4);
        return op;
    });
}
BITMAP_BENCH(BM_MergeScreen);

void BM_Transform2D(benchmark::State& state) {
    runOperator(state, [](int32_t, Source& a, Source&) {
        // make_unique cannot forward a bare brace list, hence the named Vector2Int. Rotation
        // together with unequal zoom keeps the work from reducing to copying rows.
        auto op = std::make_unique<Transform2D>(Vector2Int{512, 512});
        op->addInput(&a);
        op->translation.setComponents({10, 20});
        op->rotation.setValue(20);
        op->zoom.setComponents({200, 220});
        op->center.setComponents({128, 128});
        return op;
    });
}
BITMAP_BENCH(BM_Transform2D);

void BM_CanvasSize(benchmark::State& state) {
    runOperator(state, [](int32_t side, Source& a, Source&) {
        auto op = std::make_unique<CanvasSize>(512, 512);
        readRecord(*op, side, side, {1, 1, 1, int32_t(0xFF000000)});
        op->addInput(&a);
        return op;
    });
}
BITMAP_BENCH(BM_CanvasSize);

// Half the side up to the full side, bilinear.
void BM_ImageSize(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    // Its own loop instead of runOperator, whose sources have the full side. At 512 the input is
    // 256 x 256.
    Source half(side / 2, 3);
    ImageSize op(512, 512);
    readRecord(op, side, side, {1});
    op.addInput(&half);
    for (auto _ : state) {
        op.invalidate();
        op.update();
        benchmark::DoNotOptimize(op.getBitmap().pixels());
    }
    // Counts output pixels, four for each input pixel.
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BITMAP_BENCH(BM_ImageSize);

} // namespace
