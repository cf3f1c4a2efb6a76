#include "Operators/Mesh/MeshPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// One point of a generator's grid, padded to 16 bytes (w is 0).
struct alignas(16) GridPoint {
    float x, y, z, w;
};

#if defined(__SSE2__)

// A point as four floats: x, y, z and a w of 0, which the vertex words
// below rely on when they shift a point into place.
using PackedPoint = __m128;

inline PackedPoint packPoint(Vector3 p) {
    return _mm_setr_ps(p.x, p.y, p.z, 0.0f);
}

// quadNormal lane by lane: the same float operations in the same order
// (cross of the diagonals, x x + y y + z z, one square root, three
// divisions), so the bits are those of the scalar form. Lane 3 is left
// for the caller.
inline __m128 packedQuadNormal(PackedPoint a, PackedPoint b, PackedPoint c, PackedPoint d) {
    const __m128 e = _mm_sub_ps(c, a), f = _mm_sub_ps(d, b);
    const __m128 eYzx = _mm_shuffle_ps(e, e, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 eZxy = _mm_shuffle_ps(e, e, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 fYzx = _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 fZxy = _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 n = _mm_sub_ps(_mm_mul_ps(eYzx, fZxy), _mm_mul_ps(eZxy, fYzx));
    const __m128 squares = _mm_mul_ps(n, n);
    __m128 length = _mm_add_ss(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(1, 1, 1, 1)));
    length = _mm_add_ss(length, _mm_movehl_ps(squares, squares));
    length = _mm_sqrt_ss(length);
    return _mm_div_ps(n, _mm_shuffle_ps(length, length, 0));
}

// Writes quads one after another, each with its flat face normal, tangent,
// binormal and uv1 zero and the default colour. The four vertices of a
// quad are 17 16-byte words, put together in registers from the corners,
// the normal and the texture coordinates and stored straight to the mesh
// (past the cache when the mesh is large, as VertexWriter does).
class QuadWriter {
  public:
    explicit QuadWriter(VertexArray& vertices) : out_(reinterpret_cast<__m128i*>(vertices.data())) {
        const int64_t bytes = int64_t{vertices.size()} * static_cast<int64_t>(sizeof(MeshVertex));
        stream_ = bytes >= kStreamedMeshBytes && reinterpret_cast<uintptr_t>(out_) % 16 == 0;
        uint32_t colour;
        std::memcpy(&colour, kDefaultVertexColour.data(), sizeof colour);
        colourLane3_ = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, static_cast<int32_t>(colour)));
        colourLane0_ = _mm_setr_epi32(static_cast<int32_t>(colour), 0, 0, 0);
        xyzMask_ = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    }
    QuadWriter(const QuadWriter&) = delete;
    QuadWriter& operator=(const QuadWriter&) = delete;
    ~QuadWriter() {
        if (stream_) _mm_sfence();
    }

    void put(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector2 ta, Vector2 tb, Vector2 tc, Vector2 td) {
        put(packPoint(a), packPoint(b), packPoint(c), packPoint(d), _mm_setr_ps(ta.x, ta.y, tb.x, tb.y),
            _mm_setr_ps(tc.x, tc.y, td.x, td.y));
    }
    // Corners with w 0; uvAb holds the uv0 of corners a and b, uvCd of c and d.
    void put(PackedPoint a, PackedPoint b, PackedPoint c, PackedPoint d, __m128 uvAb, __m128 uvCd) {
        // Normal x, y, z and the colour: the last word of the four vertices.
        const __m128i n =
            _mm_castps_si128(_mm_or_ps(_mm_and_ps(packedQuadNormal(a, b, c, d), xyzMask_), colourLane3_));
        const __m128i pa = _mm_castps_si128(a), pb = _mm_castps_si128(b), pc = _mm_castps_si128(c),
                      pd = _mm_castps_si128(d);
        const __m128i ab = _mm_castps_si128(uvAb), cd = _mm_castps_si128(uvCd);
        const __m128i zero = _mm_setzero_si128();
        // Vertex k starts at float 17 k: position 0-2, tangent 3-5, binormal
        // 6-8, normal 9-11, colour 12, uv0 13-14, uv1 15-16.
        const __m128i words[17] = {
            pa,                                                                // a.p
            zero,                                                              // a.t, a.b
            _mm_slli_si128(n, 4),                                              // a.b, a.n
            _mm_or_si128(colourLane0_, _mm_slli_si128(_mm_move_epi64(ab), 4)), // a.c, a.uv0, a.uv1
            _mm_slli_si128(pb, 4),                                             // a.uv1, b.p
            zero,                                                              // b.t, b.b
            _mm_slli_si128(n, 8),                                              // b.b, b.n
            _mm_castps_si128(
                _mm_shuffle_ps(_mm_castsi128_ps(n), uvAb, _MM_SHUFFLE(3, 2, 3, 2))),     // b.n, b.c, b.uv0
            _mm_slli_si128(pc, 8),                                                       // b.uv1, c.p
            _mm_srli_si128(pc, 8),                                                       // c.p, c.t
            _mm_slli_si128(n, 12),                                                       // c.t, c.b, c.n
            _mm_or_si128(_mm_srli_si128(n, 4), _mm_slli_si128(cd, 12)),                  // c.n, c.c, c.uv0
            _mm_or_si128(_mm_srli_si128(_mm_move_epi64(cd), 4), _mm_slli_si128(pd, 12)), // c.uv0, c.uv1, d.p
            _mm_srli_si128(pd, 4),                                                       // d.p, d.t
            zero,                                                                        // d.t, d.b
            n,                                                                           // d.n, d.c
            _mm_srli_si128(cd, 8),                                                       // d.uv0, d.uv1
        };
        // A local pointer: stores through __m128i may alias the member.
        __m128i* const to = out_;
        if (stream_) {
#pragma GCC unroll 17
            for (int k = 0; k < 17; ++k)
                _mm_stream_si128(to + k, words[k]);
        } else {
#pragma GCC unroll 17
            for (int k = 0; k < 17; ++k)
                _mm_storeu_si128(to + k, words[k]);
        }
        out_ = to + 17;
        ++written_;
    }
    // The quad between grid rows `row` and `next` at column j: corners
    // row[j], next[j], next[j + 1], row[j + 1], uv0 (u0, v0), (u0, v1),
    // (u1, v1), (u1, v0).
    void putGridQuad(const GridPoint* row, const GridPoint* next, int64_t j, float u0, float u1, float v0,
                     float v1) {
        const __m128 vs = _mm_setr_ps(v0, v1, v1, v0);
        put(_mm_load_ps(&row[j].x), _mm_load_ps(&next[j].x), _mm_load_ps(&next[j + 1].x),
            _mm_load_ps(&row[j + 1].x), _mm_unpacklo_ps(_mm_set1_ps(u0), vs),
            _mm_unpacklo_ps(_mm_set1_ps(u1), _mm_movehl_ps(vs, vs)));
    }
    int64_t quads() const {
        return written_;
    }

  private:
    __m128i* out_;
    bool stream_ = false;
    __m128 colourLane3_, xyzMask_;
    __m128i colourLane0_;
    int64_t written_ = 0;
};

#else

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
    void putGridQuad(const GridPoint* row, const GridPoint* next, int64_t j, float u0, float u1, float v0,
                     float v1) {
        auto at = [](const GridPoint& p) { return Vector3{p.x, p.y, p.z}; };
        put(at(row[j]), at(next[j]), at(next[j + 1]), at(row[j + 1]), {u0, v0}, {u0, v1}, {u1, v1}, {u1, v0});
    }
    int64_t quads() const { return written_; }

  private:
    VertexWriter out_;
    int64_t written_ = 0;
};

#endif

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
    // Every point of the grid depends on its ring and tube angle only: the
    // sines and cosines are taken once per ring and tube step, and each
    // row of m + 1 points is made once and shared by the quads of the rows
    // above and below it.
    std::vector<float> sinRing(m + 1), cosRing(m + 1), u(m + 1);
    for (int64_t j = 0; j <= m; ++j) {
        const float theta = ringStart + static_cast<float>(j) * ringSweep / static_cast<float>(m);
        sinRing[j] = std::sin(theta);
        cosRing[j] = std::cos(theta);
        u[j] = fraction(j, m);
    }
    std::vector<GridPoint> rows(2 * (m + 1));
    auto makeRow = [&](int64_t i, GridPoint* row) {
        const float phi = tubeStart + static_cast<float>(i) * tubeSweep / static_cast<float>(k);
        const float distance = ringRadius + tubeRadius * std::sin(phi);
        const float z = tubeRadius * std::cos(phi);
        for (int64_t j = 0; j <= m; ++j)
            row[j] = {distance * sinRing[j], distance * cosRing[j], z, 0.0f};
    };
    GridPoint* row = rows.data();
    GridPoint* next = row + (m + 1);
    makeRow(0, row);
    QuadWriter out(mesh_.vertices);
    for (int64_t i = 0; i < k; ++i) {
        makeRow(i + 1, next);
        const float v0 = -fraction(i, k), v1 = -fraction(i + 1, k);
        for (int64_t j = 0; j < m; ++j)
            out.putGridQuad(row, next, j, u[j], u[j + 1], v0, v1);
        std::swap(row, next);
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
