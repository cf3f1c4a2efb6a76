/*
 * Evaluates one mesh operator and delivers the result as text or as an OBJ file. evalMesh updates
 * the operator if it is dirty, then picks the form by request.outPath: an empty path prints the
 * vertices to request.out, a path ending in .obj receives the text of meshToObj, and other paths
 * fail. Complaints go to stderr, so request.out carries only results.
 */
#include "Operators/Mesh/MeshEval.h"

#include <cstdio>
#include <string>

#include "Operators/Mesh/MeshObj.h"
#include "Operators/Mesh/MeshOperator.h"

namespace lantern {

namespace {

bool endsWithObj(const std::string& path) {
    // size() is unsigned, so without this test a shorter path would wrap the subtraction below and
    // substr would throw.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".obj";
}

void printVertices(const Mesh& mesh, std::FILE* out) {
    std::fprintf(out, "points %d lines %d triangles %d quads %d\n", mesh.pointCount, mesh.lineCount,
                 mesh.triangleCount, mesh.quadCount);
    // The nine significant digits printed below are enough to read back the same float.
    auto f = [](float v) { return static_cast<double>(v); };
    for (const MeshVertex& v : mesh.vertices)
        std::fprintf(
            out,
            "%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %d %d %d %d %.9g %.9g %.9g %.9g\n",
            f(v.position.x), f(v.position.y), f(v.position.z), f(v.tangent.x), f(v.tangent.y), f(v.tangent.z),
            f(v.binormal.x), f(v.binormal.y), f(v.binormal.z), f(v.normal.x), f(v.normal.y), f(v.normal.z),
            v.colour[0], v.colour[1], v.colour[2], v.colour[3], f(v.uv0.x), f(v.uv0.y), f(v.uv1.x),
            f(v.uv1.y));
}

} // namespace

EvalResult evalMesh(Operator& op, const EvalRequest& request) {
    auto* meshOp = dynamic_cast<MeshOperator*>(&op);
    if (!meshOp) return EvalResult::NotMine;
    if (meshOp->isDirty()) meshOp->update();
    const Mesh& mesh = meshOp->getMesh();
    if (request.outPath.empty()) {
        printVertices(mesh, request.out);
        return EvalResult::Done;
    }
    if (!endsWithObj(request.outPath)) {
        std::fprintf(stderr, "lantern: eval: a mesh is written as Wavefront OBJ: give --out FILE.obj\n");
        return EvalResult::Failed;
    }
    const std::string text = meshToObj(mesh);
    std::FILE* file = std::fopen(request.outPath.c_str(), "wb");
    bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first in the && so that the file is closed even after a short write; it also
    // flushes, so a full disk may show only here.
    if (file) ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "lantern: %s: cannot write the file\n", request.outPath.c_str());
        return EvalResult::Failed;
    }
    std::fprintf(request.out, "mesh of %d vertices -> %s\n", mesh.vertices.size(), request.outPath.c_str());
    return EvalResult::Done;
}

} // namespace lantern
