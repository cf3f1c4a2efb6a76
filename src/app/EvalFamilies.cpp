/*
 * Maps operator families to the functions that print or write their output, and holds the one
 * function that plain floats and strings share.
 */
#include "app/EvalFamilies.h"

#include <cstdio>

#include "Operators/Array/ArrayEval.h"
#include "Operators/Bitmap/BitmapEval.h"
#include "Operators/Mesh/MeshEval.h"
#include "Operators/Spline/SplineEval.h"
#include "app/EvalRender.h"
#include "app/EvalScene.h"
#include "core/ValueOperators.h"

namespace lantern {

// Tries the float class first, then the string class; anything else gives NotMine, which the
// caller reports. Nine significant digits are enough to read the same float back, so 0.1 prints as
// 0.100000001.
EvalResult evalValue(Operator& op, const EvalRequest& request) {
    if (auto* f = dynamic_cast<FloatOperator*>(&op)) {
        std::fprintf(request.out, "%.9g\n", static_cast<double>(f->getValue()));
        return EvalResult::Done;
    }
    if (auto* s = dynamic_cast<StringOperator*>(&op)) {
        const SimpleString& text = s->getValue();
        // Written by length, so a zero byte inside the text does not cut it short.
        std::fwrite(text.view().data(), 1, text.view().size(), request.out);
        std::fputc('\n', request.out);
        return EvalResult::Done;
    }
    return EvalResult::NotMine;
}

const std::vector<FamilyEval>& familyEvals() {
    // Built on the first call and never changed, so pointers to its rows stay valid.
    static const std::vector<FamilyEval> rows = {
        {Family::Value, "value", evalValue},       {Family::Animation, "animation", evalValue},
        {Family::Control, "control", evalValue},   {Family::Math, "math", evalValue},
        {Family::Text, "text", evalValue},         {Family::Array, "array", evalArray},
        {Family::Spline, "spline", evalSpline},    {Family::Bitmap, "bitmap", evalBitmap},
        {Family::Mesh, "mesh", evalMesh},          {Family::Render, "render", evalRender, true},
        {Family::Scene, "scene", evalScene, true},
    };
    return rows;
}

const FamilyEval* findFamilyEval(Family family) {
    for (const FamilyEval& row : familyEvals())
        if (row.family == family) return &row;
    return nullptr;
}

} // namespace lantern
