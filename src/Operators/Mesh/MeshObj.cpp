/*
 * Turns a mesh into text with one pass per vertex attribute, then one per kind of element. ObjText
 * collects the statements and counts the values it had to replace, while meshToObj() walks the
 * vertex array and then the four element counts. The header lines are put in front last, since the
 * replacement count is known only once all floats are written.
 */
#include "Operators/Mesh/MeshObj.h"

#include <cmath>
#include <cstdio>

namespace lantern {

namespace {

class ObjText {
  public:
    void floats(const char* tag, std::initializer_list<float> values) {
        text_ += tag;
        for (float v : values) {
            if (!std::isfinite(v)) {
                v = 0;
                ++nonFinite_;
            }
            char buf[32];
            std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(v));
            text_ += buf;
        }
        text_ += '\n';
    }
    // A statement naming `n` vertices from `first` (0-based), each as
    // v/vt/vn when `full`, else as v.
    void element(const char* tag, int64_t first, int n, bool full) {
        text_ += tag;
        for (int k = 0; k < n; ++k) {
            // OBJ indices start at 1: first = 3 and n = 3 give 4, 5, 6, so a full face reads f
            // 4/4/4 5/5/5 6/6/6.
            const std::string i = std::to_string(first + k + 1);
            text_ += ' ';
            text_ += full ? i + "/" + i + "/" + i : i;
        }
        text_ += '\n';
    }
    std::string& text() { return text_; }
    int nonFinite() const { return nonFinite_; }

  private:
    std::string text_;
    int nonFinite_ = 0;
};

} // namespace

std::string meshToObj(const Mesh& mesh) {
    ObjText obj;
    for (const MeshVertex& v : mesh.vertices)
        obj.floats("v", {v.position.x, v.position.y, v.position.z});
    for (const MeshVertex& v : mesh.vertices)
        obj.floats("vn", {v.normal.x, v.normal.y, v.normal.z});
    for (const MeshVertex& v : mesh.vertices)
        obj.floats("vt", {v.uv0.x, v.uv0.y});
    // Runs on through all four loops, which must keep the array's order of points, lines,
    // triangles, quads: with 2 points and 1 line, the first triangle starts at 4.
    int64_t at = 0;
    for (int32_t i = 0; i < mesh.pointCount; ++i, at += 1)
        obj.element("p", at, 1, false);
    for (int32_t i = 0; i < mesh.lineCount; ++i, at += 2)
        obj.element("l", at, 2, false);
    for (int32_t i = 0; i < mesh.triangleCount; ++i, at += 3)
        obj.element("f", at, 3, true);
    for (int32_t i = 0; i < mesh.quadCount; ++i, at += 4)
        obj.element("f", at, 4, true);

    char header[256];
    std::snprintf(header, sizeof header, "# lantern mesh: %d points, %d lines, %d triangles, %d quads\n",
                  mesh.pointCount, mesh.lineCount, mesh.triangleCount, mesh.quadCount);
    std::string out = header;
    if (obj.nonFinite() > 0)
        out += "# " + std::to_string(obj.nonFinite()) + " NaN or infinite values written as 0\n";
    return out + obj.text();
}

} // namespace lantern
