#pragma once
// Mesh: four primitive counts and one vertex array holding, in this order,
// the point vertices (1 each), the line vertices (2 each), the triangle
// vertices (3 each) and the quad vertices (4 each). Every mesh operator
// owns one; consumers read it after bringing the operator up to date.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Operators/Mesh/MeshVertex.h"
#include "core/Assert.h"
#include "core/MemoryBudget.h"

namespace lantern {

// The most vertices one mesh operator builds. A file asking for more (a
// 100000 x 100000 plane, a million copies) gets an empty mesh and one
// warning instead of exhausting memory: 2^24 vertices are 1.1 GB.
inline constexpr int64_t kMaxMeshVertices = int64_t{1} << 24;

// Contiguous vertices with a capacity that only grows, so rebuilding a mesh
// of the same size each frame allocates nothing.
class VertexArray {
  public:
    VertexArray() = default;
    VertexArray(const VertexArray& other) { *this = other; }
    VertexArray& operator=(const VertexArray& other) {
        if (this != &other) {
            resizeForOverwrite(other.count_);
            if (count_ > 0) std::memcpy(data_, other.data_, static_cast<size_t>(count_) * sizeof(MeshVertex));
        }
        return *this;
    }
    ~VertexArray() { std::free(data_); }

    int32_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    MeshVertex* data() { return data_; }
    const MeshVertex* data() const { return data_; }
    MeshVertex& operator[](int32_t i) {
        LANTERN_ASSERT(i >= 0 && i < count_, "vertex index past the vertices");
        return data_[i];
    }
    const MeshVertex& operator[](int32_t i) const {
        LANTERN_ASSERT(i >= 0 && i < count_, "vertex index past the vertices");
        return data_[i];
    }
    MeshVertex* begin() { return data_; }
    MeshVertex* end() { return data_ + count_; }
    const MeshVertex* begin() const { return data_; }
    const MeshVertex* end() const { return data_ + count_; }

    // Count 0; the storage stays for the next build.
    void clear() { count_ = 0; }
    // n vertices whose content the caller writes in full before reading.
    void resizeForOverwrite(int32_t n) {
        LANTERN_ASSERT(n >= 0 && n <= kMaxMeshVertices, "vertex count outside the mesh limit");
        reserve(n);
        count_ = n;
    }
    // n vertices; those past the old count are default vertices.
    void resize(int32_t n) {
        const int32_t old = count_;
        resizeForOverwrite(n);
        for (int32_t i = old; i < n; ++i)
            data_[i] = MeshVertex{};
    }
    void append(const MeshVertex& v) {
        if (count_ == capacity_) reserve(count_ < 16 ? 32 : 2 * count_);
        data_[count_++] = v;
    }
    // Throws MemoryBudgetExceeded when the memory budget cannot hold n.
    void reserve(int32_t n) {
        if (n <= capacity_) return;
        charge_.resize(static_cast<size_t>(n) * sizeof(MeshVertex), "mesh vertices");
        MeshVertex* fresh = allocateVertices(n);
        if (count_ > 0) std::memcpy(fresh, data_, static_cast<size_t>(count_) * sizeof(MeshVertex));
        std::free(data_);
        data_ = fresh;
        capacity_ = n;
    }

  private:
    // Storage for n vertices; large arrays on huge pages where the system
    // offers them, which makes first writes to a fresh mesh much cheaper.
    static MeshVertex* allocateVertices(int32_t n);

    MeshVertex* data_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    MemoryCharge charge_;
};

struct Mesh {
    int32_t pointCount = 0;
    int32_t lineCount = 0;
    int32_t triangleCount = 0;
    int32_t quadCount = 0;
    VertexArray vertices;

    // The vertex count the four counts call for.
    int64_t countedVertices() const {
        return int64_t{pointCount} + 2 * int64_t{lineCount} + 3 * int64_t{triangleCount} +
               4 * int64_t{quadCount};
    }
    bool consistent() const {
        return pointCount >= 0 && lineCount >= 0 && triangleCount >= 0 && quadCount >= 0 &&
               countedVertices() == vertices.size();
    }
    // Index of the first vertex of each section.
    int32_t firstLineVertex() const { return pointCount; }
    int32_t firstTriangleVertex() const { return pointCount + 2 * lineCount; }
    int32_t firstQuadVertex() const { return pointCount + 2 * lineCount + 3 * triangleCount; }

    // No vertices and all counts 0; the storage stays.
    void clear() {
        vertices.clear();
        pointCount = lineCount = triangleCount = quadCount = 0;
    }
    // Counts and vertices of another mesh.
    void copyFrom(const Mesh& other) {
        pointCount = other.pointCount;
        lineCount = other.lineCount;
        triangleCount = other.triangleCount;
        quadCount = other.quadCount;
        vertices = other.vertices;
    }
};

} // namespace lantern
