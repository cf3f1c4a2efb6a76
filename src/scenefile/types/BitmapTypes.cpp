// Bitmap operators: procedural textures, filters, PNG images, text and
// compositing. Parameter names are the authoring format's keys, in file
// order; Canvas, CanvasSize and ImageSize carry their size before them.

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
#include "scenefile/TypeTable.h"

namespace lantern {

namespace {

// Constructed at the default bitmap size, 512 x 512.
template <typename T> std::unique_ptr<Operator> makeDefaultSize() {
    return std::make_unique<T>(kDefaultBitmapSize.x, kDefaultBitmapSize.y);
}
// Constructed at 256 x 256.
template <typename T> std::unique_ptr<Operator> makeSmallSize() {
    return std::make_unique<T>(kSmallBitmapSize.x, kSmallBitmapSize.y);
}

using K = ParamKind;

} // namespace

void addBitmapTypes(std::vector<OperatorType>& t) {
    t.push_back({17, "RenderText2", Family::Bitmap, makeDefaultSize<RenderText2>, {},
                 {{"position", K::Vector2Int}, {"color", K::Color}, {"size", K::Int}, {"font", K::String},
                  {"style", K::Int}, {"hint", K::Int}, {"range", K::Vector2Int}, {"text", K::String}}});
    t.push_back({18, "Canvas", Family::Bitmap, makeDefaultSize<Canvas>, {"width", "height"}, {{"fill", K::Color}}});
    t.push_back({41, "Rect", Family::Bitmap, makeDefaultSize<Rect>, {},
                 {{"position", K::Vector2Int}, {"size", K::Vector2Int}, {"color", K::Color}}});
    t.push_back({45, "ImageSize", Family::Bitmap, makeDefaultSize<ImageSize>, {"width", "height"}, {{"filter", K::Int}}});
    t.push_back({46, "ExternalBitmap", Family::Bitmap, make<ExternalBitmap>, {}, {}, SpecialRecord::Png});
    t.push_back({48, "Radial", Family::Bitmap, makeDefaultSize<Radial>, {},
                 {{"mode", K::Int}, {"center", K::Vector2Int}, {"radius", K::Int}, {"inner", K::Color},
                  {"level", K::Color}, {"outer", K::Color}}});
    t.push_back({53, "NormalMap", Family::Bitmap, makeDefaultSize<NormalMap>, {}, {{"strength", K::Float}}});
    t.push_back({54, "Transform2D", Family::Bitmap, [] { return std::unique_ptr<Operator>(std::make_unique<Transform2D>(kDefaultBitmapSize)); },
                 {},
                 {{"translation", K::Vector2Int}, {"rotation", K::Int}, {"zoom", K::Vector2Int}, {"center", K::Vector2Int}}});
    t.push_back({56, "Merge", Family::Bitmap, makeDefaultSize<Merge>, {},
                 {{"colorMode", K::Int}, {"alphaMode", K::Int}, {"clamp", K::Int}, {"firstConstant", K::Color},
                  {"secondConstant", K::Color}, {"offset", K::Vector2Int}}});
    t.push_back({57, "Gradient", Family::Bitmap, makeDefaultSize<Gradient>, {},
                 {{"mode", K::Int}, {"start", K::Vector2Int}, {"end", K::Vector2Int}, {"startColor", K::Color},
                  {"level", K::Color}, {"endColor", K::Color}}});
    t.push_back({58, "AdjustLevel2D", Family::Bitmap, makeSmallSize<AdjustLevel2D>, {},
                 {{"inLow", K::Color}, {"inHigh", K::Color}, {"level", K::Color}, {"outLow", K::Color},
                  {"outHigh", K::Color}}});
    t.push_back({59, "PerlinNoise2", Family::Bitmap, makeSmallSize<PerlinNoise2>, {},
                 {{"firstOctave", K::Int}, {"lastOctave", K::Int}, {"seed", K::Int}, {"low", K::Color},
                  {"high", K::Color}}});
    t.push_back({64, "Blur", Family::Bitmap, makeSmallSize<Blur>, {},
                 {{"shape", K::Int}, {"direction", K::Int}, {"wrap", K::Int}, {"radius", K::Int},
                  {"amplify", K::Int}}});
    t.push_back({65, "CanvasSize", Family::Bitmap, makeDefaultSize<CanvasSize>, {"width", "height"},
                 {{"horizontal", K::Int}, {"vertical", K::Int}, {"tile", K::Int}, {"fill", K::Color}}});
    t.push_back({90, "PerlinNoise", Family::Bitmap, makeSmallSize<PerlinNoise>, {},
                 {{"persistence", K::Int}, {"unused", K::Int}, {"octaves", K::Int}, {"seed", K::Int},
                  {"tiling", K::Int}, {"low", K::Color}, {"high", K::Color}}});
    t.push_back({92, "Displace", Family::Bitmap, makeDefaultSize<Displace>, {},
                 {{"strength", K::Vector2Int}, {"mode", K::Int}, {"wrap", K::Int}}});
}

} // namespace lantern
