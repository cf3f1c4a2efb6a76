#include "Operators/Mesh/MeshPrimitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Operators/Mesh/VertexWriter.h"

namespace lantern {

namespace {

// Segments of a grid with `points` points; 0 when there are fewer than 2.
int64_t segmentsOf(int32_t points) {
    return std::max<int64_t>(0, int64_t{points} - 1);
}

// The vertex count of a product of counts, saturated far above the mesh
// limit so that it never overflows.
int64_t vertexProduct(std::initializer_list<int64_t> factors) {
    double v = 1;
    for (int64_t f : factors)
        v *= static_cast<double>(f);
    return v > 4.0 * kMaxMeshVertices ? 4 * kMaxMeshVertices : static_cast<int64_t>(v);
}

// i / n in float: the fraction every grid position and texture coordinate
// comes from.
inline float fraction(int64_t i, int64_t n) {
    return static_cast<float>(i) / static_cast<float>(n);
}

// Writes quads one after another, each with its flat face normal.
class QuadWriter {
  public:
    explicit QuadWriter(VertexArray& vertices)
        : out_(vertices.data(), int64_t{vertices.size()} * static_cast<int64_t>(sizeof(MeshVertex))) {}
    void put(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector2 ta, Vector2 tb, Vector2 tc, Vector2 td) {
        const Vector3 n = quadNormal(a, b, c, d);
        alignas(16) const MeshVertex quad[4] = {
            makeVertex(a, n, kDefaultVertexColour, ta, {}), makeVertex(b, n, kDefaultVertexColour, tb, {}),
            makeVertex(c, n, kDefaultVertexColour, tc, {}), makeVertex(d, n, kDefaultVertexColour, td, {})};
        out_.putFour(quad);
        ++written_;
    }
    int64_t quads() const { return written_; }

  private:
    VertexWriter out_;
    int64_t written_ = 0;
};

} // namespace

void Cube::build() {
    clearMesh();
    const auto counts = gridPoints.getComponents();
    const auto extent = size.getComponents();
    const int64_t nx = segmentsOf(counts[0]), ny = segmentsOf(counts[1]), nz = segmentsOf(counts[2]);
    // The z and x faces need rows along y; the y faces need rows along z.
    const int64_t vertices =
        std::min(4 * kMaxMeshVertices,
                 8 * vertexProduct({ny, nx}) + 8 * vertexProduct({ny, nz}) + 8 * vertexProduct({nz, nx}));
    if (vertices == 0 || !withinVertexLimit(vertices, "Cube")) return;
    mesh_.vertices.resizeForOverwrite(static_cast<int32_t>(vertices));
    mesh_.quadCount = static_cast<int32_t>(vertices / 4);

    const float sx = extent[0], sy = extent[1], sz = extent[2];
    const float hx = sx / 2.0f, hy = sy / 2.0f, hz = sz / 2.0f;
    // The rows of the texture cross: a third is 0.33333, not 1/3.
    const float third = 0.33333f;
    QuadWriter out(mesh_.vertices);
    for (int64_t r = 0; r < ny; ++r) {
        const float f0 = fraction(r, ny), f1 = fraction(r + 1, ny);
        const float y0 = -hy + sy * f0, y1 = -hy + sy * f1;
        const float w0 = third * (1.0f + f0), w1 = third * (1.0f + f1);
        for (int64_t c = 0; c < nx; ++c) {
            const float a = fraction(c, nx), b = fraction(c + 1, nx);
            const float x0 = -hx + sx * a, x1 = -hx + sx * b;
            out.put({x0, y0, hz}, {x1, y0, hz}, {x1, y1, hz}, {x0, y1, hz}, {0.25f * a, w0}, {0.25f * b, w0},
                    {0.25f * b, w1}, {0.25f * a, w1});
            out.put({x1, y0, -hz}, {x0, y0, -hz}, {x0, y1, -hz}, {x1, y1, -hz}, {0.75f - 0.25f * b, w0},
                    {0.75f - 0.25f * a, w0}, {0.75f - 0.25f * a, w1}, {0.75f - 0.25f * b, w1});
        }
        for (int64_t c = 0; c < nz; ++c) {
            const float a = fraction(c, nz), b = fraction(c + 1, nz);
            const float z0 = -hz + sz * a, z1 = -hz + sz * b;
            out.put({-hx, y0, z1}, {-hx, y1, z1}, {-hx, y1, z0}, {-hx, y0, z0}, {0.75f + 0.25f * b, w0},
                    {0.75f + 0.25f * b, w1}, {0.75f + 0.25f * a, w1}, {0.75f + 0.25f * a, w0});
            out.put({hx, y0, z1}, {hx, y0, z0}, {hx, y1, z0}, {hx, y1, z1}, {0.5f - 0.25f * b, w0},
                    {0.5f - 0.25f * a, w0}, {0.5f - 0.25f * a, w1}, {0.5f - 0.25f * b, w1});
        }
    }
    for (int64_t r = 0; r < nz; ++r) {
        const float f0 = fraction(r, nz), f1 = fraction(r + 1, nz);
        const float z0 = -hz + sz * f0, z1 = -hz + sz * f1;
        const float s0 = third * f0, s1 = third * f1;
        for (int64_t c = 0; c < nx; ++c) {
            const float a = fraction(c, nx), b = fraction(c + 1, nx);
            const float x0 = -hx + sx * a, x1 = -hx + sx * b;
            out.put({x1, -hy, z1}, {x0, -hy, z1}, {x0, -hy, z0}, {x1, -hy, z0}, {0.25f * b, s1},
                    {0.25f * a, s1}, {0.25f * a, s0}, {0.25f * b, s0});
            out.put({x0, hy, z1}, {x1, hy, z1}, {x1, hy, z0}, {x0, hy, z0}, {0.25f * a, 1.0f - s1},
                    {0.25f * b, 1.0f - s1}, {0.25f * b, 1.0f - s0}, {0.25f * a, 1.0f - s0});
        }
    }
    LANTERN_ASSERT(out.quads() == mesh_.quadCount, "Cube wrote another number of quads than counted");
}

void Plane::build() {
    clearMesh();
    const auto counts = gridPoints.getComponents();
    const auto extent = size.getComponents();
    const int64_t nx = segmentsOf(counts[0]), ny = segmentsOf(counts[1]);
    const int64_t vertices = 4 * vertexProduct({nx, ny});
    if (vertices == 0 || !withinVertexLimit(vertices, "Plane")) return;
    mesh_.vertices.resizeForOverwrite(static_cast<int32_t>(vertices));
    mesh_.quadCount = static_cast<int32_t>(vertices / 4);

    const float sx = extent[0], sy = extent[1];
    auto x = [&](float a) { return sx * a - sx / 2.0f; };
    auto y = [&](float b) { return sy * b - sy / 2.0f; };
    QuadWriter out(mesh_.vertices);
    for (int64_t j = 0; j < ny; ++j) {
        const float b0 = fraction(j, ny), b1 = fraction(j + 1, ny);
        const float y0 = y(b0), y1 = y(b1);
        for (int64_t i = 0; i < nx; ++i) {
            const float a0 = fraction(i, nx), a1 = fraction(i + 1, nx);
            const float x0 = x(a0), x1 = x(a1);
            out.put({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {a0, b0}, {a1, b0}, {a1, b1},
                    {a0, b1});
        }
    }
}

void Torus::build() {
    clearMesh();
    const auto seg = segments.getComponents();
    const auto radius = radii.getComponents();
    const auto sweep = sweepAngle.getComponents();
    const auto start = startAngle.getComponents();
    const int64_t m = std::max<int32_t>(seg[0], 0), k = std::max<int32_t>(seg[1], 0);
    const int64_t vertices = 4 * vertexProduct({m, k});
    if (vertices == 0 || !withinVertexLimit(vertices, "Torus")) return;
    mesh_.vertices.resizeForOverwrite(static_cast<int32_t>(vertices));
    mesh_.quadCount = static_cast<int32_t>(vertices / 4);

    const float ringRadius = radius[0], tubeRadius = radius[1];
    const float ringStart = meshRadians(start[0]), ringSweep = meshRadians(sweep[0]);
    const float tubeStart = meshRadians(start[1] - 90.0f), tubeSweep = meshRadians(sweep[1]);
    // Every point of the grid depends on its ring and tube angle only, so
    // the (k + 1) x (m + 1) points are made once and shared by four quads.
    std::vector<float> sinRing(m + 1), cosRing(m + 1), u(m + 1);
    for (int64_t j = 0; j <= m; ++j) {
        const float theta = ringStart + static_cast<float>(j) * ringSweep / static_cast<float>(m);
        sinRing[j] = std::sin(theta);
        cosRing[j] = std::cos(theta);
        u[j] = fraction(j, m);
    }
    std::vector<Vector3> grid((k + 1) * (m + 1));
    std::vector<float> v(k + 1);
    for (int64_t i = 0; i <= k; ++i) {
        const float phi = tubeStart + static_cast<float>(i) * tubeSweep / static_cast<float>(k);
        const float distance = ringRadius + tubeRadius * std::sin(phi);
        const float z = tubeRadius * std::cos(phi);
        for (int64_t j = 0; j <= m; ++j)
            grid[i * (m + 1) + j] = {distance * sinRing[j], distance * cosRing[j], z};
        v[i] = -fraction(i, k);
    }
    QuadWriter out(mesh_.vertices);
    for (int64_t i = 0; i < k; ++i) {
        const Vector3* row = &grid[i * (m + 1)];
        const Vector3* next = row + (m + 1);
        for (int64_t j = 0; j < m; ++j)
            out.put(row[j], next[j], next[j + 1], row[j + 1], {u[j], v[i]}, {u[j], v[i + 1]},
                    {u[j + 1], v[i + 1]}, {u[j + 1], v[i]});
    }
}

void Line::build() {
    clearMesh();
    const int32_t n = segments.getValue();
    if (n <= 0 || !withinVertexLimit(2 * int64_t{n}, "Line")) return;
    const float len = length.getValue();
    const auto s = uvStart.getComponents(), e = uvEnd.getComponents();
    const Vector2 from{s[0], s[1]}, span = Vector2{e[0], e[1]} - from;
    mesh_.vertices.resizeForOverwrite(2 * n);
    mesh_.lineCount = n;
    auto at = [&](float t) {
        return makeVertex({len * (t - 0.5f), 0, 0}, {0, 0, 1}, kDefaultVertexColour, from + span * t, {});
    };
    VertexWriter out(mesh_.vertices.data(), int64_t{2} * n * static_cast<int64_t>(sizeof(MeshVertex)));
    for (int32_t i = 0; i < n; ++i) {
        out.next() = at(fraction(i, n));
        out.next() = at(fraction(i + 1, n));
    }
}

} // namespace lantern
