/*
 * Writes one bitmap operator's output to a PNG file. A failed cast hands the operator back as
 * NotMine; otherwise a dirty operator is recomputed first, because the base getBitmap() returns
 * the stored pixels without updating them.
 */
#include "Operators/Bitmap/BitmapEval.h"

#include <cstdio>
#include <string>

#include "Operators/Bitmap/BitmapOperator.h"
#include "Operators/Bitmap/PngCodec.h"

namespace lantern {

EvalResult evalBitmap(Operator& op, const EvalRequest& request) {
    auto* bitmapOp = dynamic_cast<BitmapOperator*>(&op);
    if (!bitmapOp) return EvalResult::NotMine;
    // Checked before update(), so a missing path fails without paying for a computation.
    if (request.outPath.empty()) {
        std::fprintf(stderr, "lantern: eval: a bitmap is written as a PNG: give --out FILE.png\n");
        return EvalResult::Failed;
    }
    if (bitmapOp->isDirty()) bitmapOp->update();
    const Bitmap& bitmap = bitmapOp->getBitmap();
    std::string error;
    if (!writePngFile(bitmap, request.outPath, error)) {
        std::fprintf(stderr, "lantern: %s: %s\n", request.outPath.c_str(), error.c_str());
        return EvalResult::Failed;
    }
    std::fprintf(request.out, "bitmap %d x %d -> %s\n", bitmap.width(), bitmap.height(),
                 request.outPath.c_str());
    return EvalResult::Done;
}

} // namespace lantern
