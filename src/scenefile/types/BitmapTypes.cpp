// Bitmap operators: procedural textures, filters, PNG images, text and
// compositing. Parameter names are the authoring format's keys, in file
// order; Canvas, CanvasSize and ImageSize carry their size before them.

#include "scenefile/TypeTable.h"

namespace lantern {

namespace {

using K = ParamKind;

} // namespace

// No row here gives a default, so a parameter left out of a text is written as zero or empty text.
// The order inside a row is the file's order and must not change, while the order of the rows is
// free because buildTable sorts them.
void addBitmapTypes(std::vector<OperatorType>& t) {
    // The constants of font and text are zero-terminated, so where later parameters start depends
    // on their length and the record can only be read in order.
    t.push_back({17,
                 "RenderText2",
                 Family::Bitmap,
                 {},
                 {{"position", K::Vector2Int},
                  {"color", K::Color},
                  {"size", K::Int},
                  {"font", K::String},
                  {"style", K::Int},
                  {"hint", K::Int},
                  {"range", K::Vector2Int},
                  {"text", K::String}}});
    // The size fields are bare int32 values without a mode, so unlike fill they cannot be animated
    // or connected.
    t.push_back({18, "Canvas", Family::Bitmap, {"width", "height"}, {{"fill", K::Color}}});
    t.push_back({41,
                 "Rect",
                 Family::Bitmap,
                 {},
                 {{"position", K::Vector2Int}, {"size", K::Vector2Int}, {"color", K::Color}}});
    t.push_back({45, "ImageSize", Family::Bitmap, {"width", "height"}, {{"filter", K::Int}}});
    // Both lists are empty, so the PNG is the type's only data; its end comes from the image's own
    // chunks.
    t.push_back({46, "ExternalBitmap", Family::Bitmap, {}, {}, SpecialRecord::Png});
    // With every parameter animated this row takes 16 curves: one each for mode and radius, two
    // for center and four for each of the three colours.
    t.push_back({48,
                 "Radial",
                 Family::Bitmap,
                 {},
                 {{"mode", K::Int},
                  {"center", K::Vector2Int},
                  {"radius", K::Int},
                  {"inner", K::Color},
                  {"level", K::Color},
                  {"outer", K::Color}}});
    // The only float parameter among these rows; the other numeric ones are integers or colours.
    t.push_back({53, "NormalMap", Family::Bitmap, {}, {{"strength", K::Float}}});
    t.push_back({54,
                 "Transform2D",
                 Family::Bitmap,
                 {},
                 {{"translation", K::Vector2Int},
                  {"rotation", K::Int},
                  {"zoom", K::Vector2Int},
                  {"center", K::Vector2Int}}});
    // Left out, both constants are the packed colour 0, which makes their alpha 0 as well.
    t.push_back({56,
                 "Merge",
                 Family::Bitmap,
                 {},
                 {{"colorMode", K::Int},
                  {"alphaMode", K::Int},
                  {"clamp", K::Int},
                  {"firstConstant", K::Color},
                  {"secondConstant", K::Color},
                  {"offset", K::Vector2Int}}});
    t.push_back({57,
                 "Gradient",
                 Family::Bitmap,
                 {},
                 {{"mode", K::Int},
                  {"start", K::Vector2Int},
                  {"end", K::Vector2Int},
                  {"startColor", K::Color},
                  {"level", K::Color},
                  {"endColor", K::Color}}});
    t.push_back({58,
                 "AdjustLevel2D",
                 Family::Bitmap,
                 {},
                 {{"inLow", K::Color},
                  {"inHigh", K::Color},
                  {"level", K::Color},
                  {"outLow", K::Color},
                  {"outHigh", K::Color}}});
    // Not interchangeable with PerlinNoise (id 90): that row has seven parameters in another
    // order, so each id needs its own schema.
    t.push_back({59,
                 "PerlinNoise2",
                 Family::Bitmap,
                 {},
                 {{"firstOctave", K::Int},
                  {"lastOctave", K::Int},
                  {"seed", K::Int},
                  {"low", K::Color},
                  {"high", K::Color}}});
    t.push_back({64,
                 "Blur",
                 Family::Bitmap,
                 {},
                 {{"shape", K::Int},
                  {"direction", K::Int},
                  {"wrap", K::Int},
                  {"radius", K::Int},
                  {"amplify", K::Int}}});
    t.push_back({65,
                 "CanvasSize",
                 Family::Bitmap,
                 {"width", "height"},
                 {{"horizontal", K::Int}, {"vertical", K::Int}, {"tile", K::Int}, {"fill", K::Color}}});
    // The parameter named unused still fills a record in the file. Dropping it from the row would
    // make octaves read its bytes and shift every parameter after it.
    t.push_back({90,
                 "PerlinNoise",
                 Family::Bitmap,
                 {},
                 {{"persistence", K::Int},
                  {"unused", K::Int},
                  {"octaves", K::Int},
                  {"seed", K::Int},
                  {"tiling", K::Int},
                  {"low", K::Color},
                  {"high", K::Color}}});
    // When connected, strength needs a source offering two components, such as Float2Adapter,
    // while mode and wrap take a single float.
    t.push_back({92,
                 "Displace",
                 Family::Bitmap,
                 {},
                 {{"strength", K::Vector2Int}, {"mode", K::Int}, {"wrap", K::Int}}});
}

} // namespace lantern
