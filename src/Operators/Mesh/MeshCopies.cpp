// MeshMultiply and MeshMultiplyRandom: copies of one input along a chained
// step transform.

#include <algorithm>

#include "Operators/Mesh/MeshMath.h"
#include "Operators/Mesh/MeshModifiers.h"
#include "Operators/Mesh/VertexWriter.h"

namespace lantern {

namespace {

// Where each copy goes: the vertices of copy i of a section with v input
// vertices per copy are [i v, (i + 1) v) of that section in the output.
class CopyLayout {
  public:
    CopyLayout(const Mesh& source, int32_t copies) {
        const int32_t per[4] = {source.pointCount, 2 * source.lineCount, 3 * source.triangleCount,
                                4 * source.quadCount};
        int32_t in = 0, out = 0;
        for (int k = 0; k < 4; ++k) {
            sections_[k] = {in, out, per[k]};
            in += per[k];
            out += per[k] * copies;
        }
    }
    // Calls f(inputFirst, outputFirst, count) for each section of copy i.
    template <typename F> void forEachSection(int32_t i, F&& f) const {
        for (const auto& s : sections_)
            if (s.count > 0) f(s.inFirst, s.outFirst + i * s.count, s.count);
    }

  private:
    struct Part {
        int32_t inFirst, outFirst, count;
    };
    Part sections_[4];
};

// Sizes the output for n copies of source (within the vertex limit): the
// counts times n, the vertices left for the caller to write.
void sizeForCopies(Mesh& out, const Mesh& source, int32_t n) {
    out.vertices.resizeForOverwrite(n * source.vertices.size());
    out.pointCount = n * source.pointCount;
    out.lineCount = n * source.lineCount;
    out.triangleCount = n * source.triangleCount;
    out.quadCount = n * source.quadCount;
}

// One copy: positions by e, normals by f and, when ShiftUv, uv0 plus uvShift.
template <bool ShiftUv>
void writeCopy(const Mesh& source, Mesh& out, const CopyLayout& layout, int32_t i, const Matrix4& e,
               const Matrix4& f, Vector2 uvShift) {
    const MeshVertex* in = source.vertices.data();
    const PointTransform points(e), directions(f);
    const int64_t meshBytes = int64_t{out.vertices.size()} * static_cast<int64_t>(sizeof(MeshVertex));
    layout.forEachSection(i, [&](int32_t inFirst, int32_t outFirst, int32_t count) {
        VertexWriter dst(out.vertices.data() + outFirst, meshBytes);
        for (int32_t k = 0; k < count; ++k) {
            const MeshVertex& from = in[inFirst + k];
            MeshVertex& v = dst.next();
            v = from;
            points.apply(from.position, v.position);
            directions.apply(from.normal, v.normal);
            if constexpr (ShiftUv) v.uv0 = from.uv0 + uvShift;
        }
    });
}

} // namespace

void MeshMultiply::build() {
    clearMesh();
    MeshOperator* in = inputs.size() == 1 ? pullMeshInput(0) : nullptr;
    if (!in) return;
    const Mesh& source = in->getMesh();
    const int32_t n = copies.getValue();
    if (n <= 0 || source.vertices.empty()) return;
    if (!withinVertexLimit(int64_t{n} * source.vertices.size(), "MeshMultiply")) return;
    sizeForCopies(mesh_, source, n);

    const Matrix4 step =
        composeTRS(translationStep.getVector(), rotationStep.getVector(), scaleStep.getVector());
    const auto shift = uvStep.getComponents();
    Matrix4 e, f;
    Vector2 o{0, 0};
    const CopyLayout layout(source, n);
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) {
            e = multiply(e, step);
            f = withoutTranslation(multiply(f, step));
            o = o + Vector2{shift[0], shift[1]};
        }
        writeCopy<true>(source, mesh_, layout, i, e, f, o);
    }
}

void MeshMultiplyRandom::build() {
    clearMesh();
    MeshOperator* in = inputs.size() == 1 ? pullMeshInput(0) : nullptr;
    if (!in) return;
    const Mesh& source = in->getMesh();
    const int32_t n = copies.getValue();
    if (n <= 0) return;
    // The copy count bounds the draws, even for an empty input.
    if (!withinVertexLimit(n, "MeshMultiplyRandom")) return;

    const Matrix4 step =
        composeTRS(translationStep.getVector(), rotationStep.getVector(), scaleStep.getVector());
    const Vector3 tj = translationJitter.getVector(), rj = rotationJitter.getVector(),
                  sj = scaleJitter.getVector();
    seedRandom(static_cast<uint32_t>(seed.getValue()));
    // Without copies to make (an empty input, or too many vertices) the
    // values are still drawn: operators drawing after this one see the same
    // sequence whatever the input holds.
    if (source.vertices.empty() ||
        !withinVertexLimit(int64_t{n} * source.vertices.size(), "MeshMultiplyRandom")) {
        for (int64_t k = 0; k < 9 * int64_t{n}; ++k)
            nextRandom();
        return;
    }
    sizeForCopies(mesh_, source, n);
    Matrix4 e, f;
    const CopyLayout layout(source, n);
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) {
            e = multiply(e, step);
            f = withoutTranslation(multiply(f, step));
        }
        const Matrix4 jitter = drawCopyJitter(tj, rj, sj);
        writeCopy<false>(source, mesh_, layout, i, multiply(e, jitter),
                         withoutTranslation(multiply(f, jitter)), {});
    }
}

} // namespace lantern
