// One small output per operator, kept as checksums. Each operator's rules
// are checked by hand and against literal per-pixel readings in the other
// tests; this table holds those outputs still, bit for bit.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "BitmapTestSupport.h"
#include "ByteBuilder.h"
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
#include "Operators/Bitmap/Radial.h"
#include "Operators/Bitmap/Rect.h"
#include "Operators/Bitmap/RenderText2.h"
#include "Operators/Bitmap/Transform2D.h"
#include "core/ByteReader.h"
#include "textraster/TextRasteriserFreeType.h"

using namespace lantern;
using namespace lantern::test;

namespace {

// A 48 x 40 input of varied pixels (and a second one for two-input operators).
FixedBitmap& input() {
    // Built once on the first call and shared by all rows that read it. The operators receive its
    // address, so it has to outlive them, and anything that wrote into it would change the
    // checksums of later rows.
    static FixedBitmap in(patternBitmap(48, 40, 2026));
    return in;
}
FixedBitmap& secondInput() {
    // Same size as input() but built from another number, so a two-input row doesn't get one
    // picture twice.
    static FixedBitmap in(patternBitmap(48, 40, 7));
    return in;
}

// Builds a parameter record and has the operator parse it, as loading would. The size is two bare
// integers; each value after it carries a leading 0 byte, which marks a constant rather than a
// connection. With three ints and a colour that is 8 + 3 x 5 + 5 = 28 bytes.
void readSized(Operator& op, int32_t w, int32_t h, std::initializer_list<int32_t> ints, uint32_t color) {
    ByteBuilder b;
    b.i32(w).i32(h);
    for (int32_t v : ints)
        b.u8(0).i32(v);
    // The cast keeps the bit pattern of the packed colour, so a high top byte that turns the
    // number negative does no harm.
    b.u8(0).i32(static_cast<int32_t>(color));
    ByteReader r(b.span());
    op.readParameters(r);
}

// The update has to come first, since it computes the pixels that getBitmap() hands out. Only the
// checksum leaves, so the operator may be a local of the caller.
uint64_t run(BitmapOperator& op) {
    op.update();
    return checksum(op.getBitmap());
}

struct Row {
    const char* name;
    // Builds, sets up and runs a fresh operator on each call, so no operator state passes from one
    // row to the next.
    std::function<uint64_t()> compute;
    uint64_t expected;
};

// Building the table runs no operator. Each lambda runs when the test calls compute, in table
// order.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"Canvas",
         [] {
             Canvas op(512, 512);
             readSized(op, 24, 16, {}, rgba(1, 2, 3, 4));
             return run(op);
         },
         0x77e3216e2eb0e20bull},
        {"Rect",
         [] {
             Rect op(512, 512);
             op.addInput(&input());
             op.position.setComponents({30, 60});
             op.size.setComponents({100, 90});
             op.color.setComponents(rgba(250, 120, 10, 160));
             return run(op);
         },
         0xa79eb13202725eabull},
        {"Radial",
         [] {
             Radial op(512, 512);
             op.addInput(&input());
             op.mode.setValue(3);
             op.center.setComponents({100, 140});
             op.radius.setValue(9);
             op.inner.setComponents(rgba(255, 255, 0, 255));
             op.level.setComponents(rgba(60, 128, 200, 255));
             op.outer.setComponents(rgba(0, 40, 255, 90));
             return run(op);
         },
         0x8572cad357081a2full},
        {"Gradient",
         [] {
             Gradient op(512, 512);
             op.addInput(&input());
             op.mode.setValue(1);
             op.start.setComponents({20, 30});
             op.end.setComponents({220, 200});
             op.startColor.setComponents(rgba(255, 0, 0, 255));
             op.level.setComponents(rgba(90, 128, 170, 128));
             op.endColor.setComponents(rgba(0, 0, 255, 128));
             return run(op);
         },
         0x60ffc75a0ce9db8bull},
        {"PerlinNoise",
         [] {
             PerlinNoise op(256, 256);
             op.addInput(&input());
             op.persistence.setValue(150);
             op.octaves.setValue(6);
             op.seed.setValue(31);
             op.tiling.setValue(1);
             op.low.setComponents(rgba(0, 0, 40, 255));
             op.high.setComponents(rgba(255, 220, 180, 255));
             return run(op);
         },
         0x21fa1f224c94efc4ull},
        {"PerlinNoise2",
         [] {
             // These tables live outside the operator, and the other test in this file also runs
             // PerlinNoise2. Starting from reset tables keeps the checksum independent of what ran
             // before in the same process.
             resetGradientNoiseTables();
             PerlinNoise2 op(256, 256);
             op.addInput(&input());
             op.firstOctave.setValue(2);
             op.lastOctave.setValue(5);
             op.seed.setValue(4242);
             op.low.setComponents(rgba(10, 0, 0, 0));
             op.high.setComponents(rgba(255, 255, 200, 255));
             return run(op);
         },
         0xc773104bd970412cull},
        {"AdjustLevel2D",
         [] {
             AdjustLevel2D op(256, 256);
             op.addInput(&input());
             op.inLow.setComponents(rgba(10, 20, 30, 0));
             op.inHigh.setComponents(rgba(240, 200, 255, 128));
             op.level.setComponents(rgba(100, 128, 180, 128));
             op.outLow.setComponents(rgba(0, 50, 0, 0));
             op.outHigh.setComponents(rgba(255, 200, 100, 255));
             return run(op);
         },
         0xa2a00c6eaa1b91d2ull},
        {"Blur",
         [] {
             Blur op(256, 256);
             op.addInput(&input());
             op.shape.setValue(1);
             op.direction.setValue(2);
             op.wrap.setValue(0);
             op.radius.setValue(3);
             op.amplify.setValue(20);
             return run(op);
         },
         0x67eb8ed3a5d4811aull},
        {"BlurGaussian",
         [] {
             // A second row for the Blur class, with another shape and with wrap switched on.
             Blur op(256, 256);
             op.addInput(&input());
             op.shape.setValue(2);
             op.direction.setValue(2);
             op.wrap.setValue(1);
             op.radius.setValue(4);
             op.amplify.setValue(16);
             return run(op);
         },
         0x77463c164242f60cull},
        {"Displace",
         [] {
             Displace op(512, 512);
             // Keep the order of the two inputs: the checksum was taken with input() as the first
             // and secondInput() as the second.
             op.addInput(&input());
             op.addInput(&secondInput());
             op.strength.setComponents({12, -7});
             op.mode.setValue(0);
             op.wrap.setValue(1);
             return run(op);
         },
         0xe921819c31f5c600ull},
        {"NormalMap",
         [] {
             NormalMap op(512, 512);
             op.addInput(&input());
             op.strength.setValue(3.5f);
             return run(op);
         },
         0x3d9aec8c0ba9000dull},
        {"ExternalBitmap",
         [] {
             ExternalBitmap op;
             // A named local, so the bytes are still there during both readParameters and the
             // update in run(). The PNG data is the whole record here, with no size or other field
             // in front of it.
             const auto png = readBytes(testData() / "png/rgb64x32.png");
             ByteReader r(png);
             op.readParameters(r);
             return run(op);
         },
         0x195b114d31e4b203ull},
        {"RenderText2",
         [] {
             // The operator gets only a pointer, so the rasteriser is static and outlives it.
             // Fonts come from the test data folder, but the glyph pixels still depend on the
             // FreeType library, so a change there can alter this checksum.
             static FreeTypeTextRasteriser raster((testData() / "fonts").string());
             RenderText2 op(512, 512);
             op.addInput(&input());
             op.setRasteriser(&raster);
             op.position.setComponents({10, 20});
             op.color.setComponents(rgba(255, 255, 255, 200));
             // The size scales with the height of the picture: 60 x 40 / 256 = 9.375 points, which
             // is 12.5 pixels.
             op.size.setValue(60);
             op.font.setValue(SimpleString("DejaVu Sans"));
             // Style 4 is underline.
             op.style.setValue(4);
             // The rasteriser is asked for this value plus one, so 3 arrives as hint 4, which
             // gives anti-aliased edges.
             op.hint.setValue(3);
             // The end is exclusive: characters 1 to 4 of "xText" leave "Text" to be drawn.
             op.range.setComponents({1, 5});
             op.text.setValue(SimpleString("xText"));
             return run(op);
         },
         0x880419c4f770d425ull},
        {"Merge",
         [] {
             Merge op(512, 512);
             op.addInput(&input());
             op.addInput(&secondInput());
             op.colorMode.setValue(3);
             op.alphaMode.setValue(0);
             op.clamp.setValue(1);
             op.offset.setComponents({5, -3});
             return run(op);
         },
         0x807f46f357eadeeaull},
        {"Transform2D",
         [] {
             Transform2D op(Vector2Int{512, 512});
             op.addInput(&input());
             op.translation.setComponents({10, -20});
             op.rotation.setValue(21);
             op.zoom.setComponents({230, 300});
             op.center.setComponents({128, 100});
             return run(op);
         },
         0x5deb23e8e46e270ull},
        {"CanvasSize",
         [] {
             CanvasSize op(512, 512);
             // Wider but lower than the 48 x 40 input, so one axis grows while the other shrinks.
             // The last of the three integers is the tile switch, off here.
             readSized(op, 64, 30, {1, 0, 0}, rgba(9, 9, 9, 255));
             op.addInput(&input());
             return run(op);
         },
         0x33c502a7e4b76d8dull},
        {"ImageSize",
         [] {
             ImageSize op(512, 512);
             ByteBuilder b;
             // The same 13 bytes that readSized would write for 70 x 25, no extra integers and a
             // last value of 1, which selects the filter.
             b.i32(70).i32(25).u8(0).i32(1);
             ByteReader r(b.span());
             op.readParameters(r);
             op.addInput(&input());
             return run(op);
         },
         0x6c632461bb858540ull},
    };
    return table;
}

} // namespace

TEST(BitmapRegression, EveryOperatorKeepsItsOutput) {
    for (const Row& row : rows()) {
        const uint64_t got = row.compute();
        // EXPECT lets the remaining rows run after a mismatch, so one run lists all that changed.
        // The message prints the new value in the form of the table's literals; std::hex drops
        // leading zeros, which is why a literal can have 15 digits, as for Transform2D.
        EXPECT_EQ(got, row.expected) << row.name << ": 0x" << std::hex << got << "ull";
    }
}

// Every operator over empty, one-pixel and odd-sized inputs: no crash, no
// read outside a buffer (the sanitizer build checks the second), and the
// output takes the size its rule gives.
TEST(BitmapRegression, TinyAndEmptyInputs) {
    static FreeTypeTextRasteriser raster((testData() / "fonts").string());
    // The explicit std::pair on the first element gives the type for the bare braces after it.
    for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {1, 7}, {7, 1}, {3, 5}, {2, 2}}) {
        // Declared before ops, so that they are destroyed after the operators that point to them.
        FixedBitmap a(patternBitmap(w, h, 5)), b(patternBitmap(w, h, 6));
        // Holds 25 operators for each size, nine of them blurs, all built anew so that nothing is
        // left from the size before.
        std::vector<std::unique_ptr<BitmapOperator>> ops;
        ops.push_back(std::make_unique<Rect>(512, 512));
        ops.push_back(std::make_unique<Radial>(512, 512));
        ops.push_back(std::make_unique<Gradient>(512, 512));
        ops.push_back(std::make_unique<PerlinNoise>(256, 256));
        ops.push_back(std::make_unique<PerlinNoise2>(256, 256));
        ops.push_back(std::make_unique<AdjustLevel2D>(256, 256));
        for (int32_t dir = 0; dir < 3; ++dir)
            for (int32_t shape = 0; shape < 3; ++shape) {
                auto blur = std::make_unique<Blur>(256, 256);
                blur->shape.setValue(shape);
                blur->direction.setValue(dir);
                // No less than the shorter side of each size tried, to push the blur window past
                // the edges.
                blur->radius.setValue(3);
                // Wrap goes with shape 1 only; shapes 0 and 2 run without it.
                blur->wrap.setValue(shape == 1 ? 1 : 0);
                blur->amplify.setValue(16);
                ops.push_back(std::move(blur));
            }
        for (int32_t mode = 0; mode < 2; ++mode) {
            // Mode and wrap change together: 0 with 0, then 1 with 1.
            auto d = std::make_unique<Displace>(512, 512);
            d->mode.setValue(mode);
            d->wrap.setValue(mode);
            // Far larger than the pictures, whose sides are 7 pixels at most, so that lookups land
            // well outside them.
            d->strength.setComponents({100, 100});
            ops.push_back(std::move(d));
        }
        ops.push_back(std::make_unique<NormalMap>(512, 512));
        auto text = std::make_unique<RenderText2>(512, 512);
        text->setRasteriser(&raster);
        // The em is 300 / 256 points per pixel of height, about 1.56 pixels, so it is taller than
        // any non-empty picture here and the glyphs meet the borders.
        text->size.setValue(300);
        text->range.setComponents({0, 5});
        text->text.setValue(SimpleString("Wide!"));
        ops.push_back(std::move(text));
        ops.push_back(std::make_unique<Merge>(512, 512));
        auto t = std::make_unique<Transform2D>(Vector2Int{512, 512});
        t->rotation.setValue(30);
        t->zoom.setComponents({50, 400});
        ops.push_back(std::move(t));
        for (int32_t tile = 0; tile < 2; ++tile) {
            auto c = std::make_unique<CanvasSize>(512, 512);
            // 5 x 3 is larger than some inputs and smaller than others along an axis: 7 x 1 loses
            // columns and gains rows.
            readSized(*c, 5, 3, {1, 2, tile}, rgba(1, 2, 3, 4));
            ops.push_back(std::move(c));
        }
        for (int32_t filter = 0; filter < 2; ++filter) {
            auto s = std::make_unique<ImageSize>(512, 512);
            // ImageSize has its filter where other records have the colour, so the colour argument
            // carries it.
            readSized(*s, 9, 4, {}, static_cast<uint32_t>(filter));
            ops.push_back(std::move(s));
        }
        for (auto& op : ops) {
            op->addInput(&a);
            // The casts pick out the two classes that work on a pair of pictures; the others get a
            // alone. Both pictures have the same size.
            if (dynamic_cast<Displace*>(op.get()) || dynamic_cast<Merge*>(op.get())) op->addInput(&b);
            op->update();
            const Bitmap& out = op->getBitmap();
            if (dynamic_cast<CanvasSize*>(op.get())) {
                // The width comes from the record whatever the input, even for 0 x 0.
                EXPECT_EQ(out.width(), 5);
            } else if (dynamic_cast<ImageSize*>(op.get())) {
                EXPECT_EQ(out.width(), 9);
            } else {
                // The size follows the input, not the 512 or 256 given to the constructor, so an
                // empty input has to give an empty output.
                EXPECT_EQ(out.width(), w) << op->typeId();
                EXPECT_EQ(out.height(), h) << op->typeId();
            }
        }
    }
}
