/*
 * Brings a mesh operator's output up to date and gives derived builds their shared steps. When
 * dirty, update() first updates the dirty mesh inputs, then runs the derived build() and asserts
 * that counts and vertices agree. Builds fetch inputs through copyMesh() or pullMeshInput() and
 * ask withinVertexLimit() before sizing the array. allocateVertices() returns uninitialised
 * storage.
 */
#include "Operators/Mesh/MeshOperator.h"

#include <sys/mman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/GraphWalk.h"

namespace lantern {

MeshVertex* VertexArray::allocateVertices(int32_t n) {
    const size_t bytes = static_cast<size_t>(n) * sizeof(MeshVertex);
    constexpr size_t kHugePage = size_t{2} << 20;
    void* p = nullptr;
    if (bytes >= 2 * kHugePage) {
        // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 70000
        // vertices are 4760000 bytes and take three 2 MiB pages.
        p = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
        if (p) madvise(p, bytes, MADV_HUGEPAGE); // a hint: refused, the pages are ordinary
    } else {
        // malloc(0) may return null, which would look like a failed allocation below.
        p = std::malloc(bytes > 0 ? bytes : 1);
    }
    if (!p) throw std::bad_alloc();
    return static_cast<MeshVertex*>(p);
}

namespace {
// Splines do not pass, so MeshWireDeform::build() updates its own.
bool isMesh(const Operator& op) {
    return dynamic_cast<const MeshOperator*>(&op) != nullptr;
}
} // namespace

void MeshOperator::update() {
    if (!isDirty()) return;
    // A chain of mesh operators is brought up to date from its far end
    // without recursion; the build below then finds its inputs clean.
    updateDirtyInputsDeepestFirst(*this, isMesh);
    clearDirty();
    build();
    LANTERN_ASSERT(mesh_.consistent(), "mesh counts disagree with its vertex count");
}

void MeshOperator::computeFaceNormals() {
    MeshVertex* v = mesh_.vertices.data() + mesh_.firstTriangleVertex();
    for (int32_t t = 0; t < mesh_.triangleCount; ++t, v += 3) {
        const Vector3 n = triangleNormal(v[0].position, v[1].position, v[2].position);
        v[0].normal = v[1].normal = v[2].normal = n;
    }
    // v carries on from the end of the triangles, where the quads begin; the two loops cannot
    // change places.
    for (int32_t q = 0; q < mesh_.quadCount; ++q, v += 4) {
        const Vector3 n = quadNormal(v[0].position, v[1].position, v[2].position, v[3].position);
        v[0].normal = v[1].normal = v[2].normal = v[3].normal = n;
    }
}

void MeshOperator::copyMesh(MeshOperator& source) {
    if (source.isDirty()) source.update();
    mesh_.copyFrom(source.mesh_);
}

MeshOperator* MeshOperator::pullMeshInput(int32_t i) {
    MeshOperator* in = meshInput(i);
    if (in && in->isDirty()) in->update();
    return in;
}

bool MeshOperator::withinVertexLimit(int64_t vertices, const char* what) {
    // Compared in 64 bits, before callers narrow the count to int32_t; exactly the limit still
    // passes.
    if (vertices <= kMaxMeshVertices) return true;
    if (!warnedLimit_) {
        std::fprintf(stderr,
                     "lantern: warning: %s: %lld vertices asked for, more than the limit of %lld; the mesh "
                     "stays empty\n",
                     what, static_cast<long long>(vertices), static_cast<long long>(kMaxMeshVertices));
        warnedLimit_ = true;
    }
    return false;
}

} // namespace lantern
