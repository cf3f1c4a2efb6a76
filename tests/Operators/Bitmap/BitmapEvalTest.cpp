/*
 * Checks the three outcomes of evalBitmap: Done when a bitmap operator is rendered and its pixels
 * can be read back from the written PNG, NotMine for an operator of another family, and Failed
 * when the file cannot be written.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "BitmapTestSupport.h"
#include "Operators/Bitmap/BitmapEval.h"
#include "Operators/Bitmap/Canvas.h"
#include "Operators/Bitmap/PngCodec.h"
#include "core/ValueOperators.h"

using namespace lantern;
using namespace lantern::test;

TEST(BitmapEval, WritesTheUpdatedBitmapAsRgbaPng) {
    Canvas canvas(30, 12);
    canvas.fill.setComponents(rgba(5, 6, 7, 8));
    EvalRequest request;
    request.outPath = (scratchFolder("bitmap") / "eval.png").string();
    std::FILE* sink = std::tmpfile();
    request.out = sink;
    ASSERT_EQ(evalBitmap(canvas, request), EvalResult::Done);
    std::fclose(sink);
    EXPECT_FALSE(canvas.isDirty());
    Bitmap back;
    const PngDecodeResult r = decodePng(readBytes(request.outPath), back);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.colorType, 6);
    EXPECT_EQ(back.width(), 30);
    // (29, 11) is the last pixel of the 30 x 12 canvas, so a swapped or shortened axis would show
    // here.
    EXPECT_EQ(back.at(29, 11), rgba(5, 6, 7, 8));
    std::filesystem::remove(request.outPath);
}

TEST(BitmapEval, OtherFamiliesAreNotMine) {
    FloatOperator f;
    EvalRequest request;
    request.outPath = (scratchFolder("bitmap") / "never.png").string();
    EXPECT_EQ(evalBitmap(f, request), EvalResult::NotMine);
    EXPECT_FALSE(std::filesystem::exists(request.outPath));
}

TEST(BitmapEval, NeedsAnOutputPath) {
    Canvas canvas(4, 4);
    EvalRequest request;
    EXPECT_EQ(evalBitmap(canvas, request), EvalResult::Failed);
    // The path was unset before; now it names a folder that does not exist. Both cases come back
    // as a result value.
    request.outPath = "/nonexistent-folder/x.png";
    EXPECT_EQ(evalBitmap(canvas, request), EvalResult::Failed);
}
