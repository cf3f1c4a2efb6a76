// The exact bytes of generated meshes. Stored demos are tuned against these
// values and golden frames are drawn from them, so a faster build must give
// the same bits: each case pins the FNV-1a hash of the four counts and the
// vertex bytes, with the values taken before any rewrite of the builders.
// A case that fails prints its first vertex, to tell which attribute moved.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Operators/Mesh/MeshModifiers.h"
#include "Operators/Mesh/MeshPrimitives.h"
#include "Operators/Spline/SplineGenerators.h"

using namespace lantern;

namespace {

// Each byte is mixed in by an xor and then the multiply. Passing an earlier result as h carries on
// from it, so two calls hash two buffers as if they lay end to end; zero bytes give h back
// unchanged.
uint64_t fnv1a(const void* data, size_t bytes, uint64_t h = 0xcbf29ce484222325ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// The hash of the counts seeds that of the vertices, so three loose points and one triangle with
// the same vertex bytes differ. Vertices are hashed as raw memory: 0 and -0 count as different,
// and a new field order or size in MeshVertex changes the pinned values even when the attributes
// are equal.
uint64_t meshHash(const Mesh& m) {
    const int32_t counts[4] = {m.pointCount, m.lineCount, m.triangleCount, m.quadCount};
    const uint64_t h = fnv1a(counts, sizeof counts);
    return fnv1a(m.vertices.data(), static_cast<size_t>(m.vertices.size()) * sizeof(MeshVertex), h);
}

// %a prints floats in hexadecimal without rounding (0.5 comes out as 0x1p-1), so a difference in
// the last bit can be seen. The empty case must return early because the rest reads vertex 0.
std::string describe(const Mesh& m) {
    if (m.vertices.empty()) return "no vertices";
    const MeshVertex& v = m.vertices[0];
    char text[256];
    std::snprintf(text, sizeof text, "%d vertices; first: position %a %a %a normal %a %a %a uv0 %a %a",
                  m.vertices.size(), v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y,
                  v.normal.z, v.uv0.x, v.uv0.y);
    return text;
}

// By default both sweeps are a full 360 degrees from zero. The caller keeps ownership: modifiers
// are handed the plain pointer, so the result has to outlive the operator it feeds.
std::unique_ptr<Torus> torus(std::array<int32_t, 2> segments, std::array<float, 2> radii,
                             std::array<float, 2> sweep = {360, 360}, std::array<float, 2> start = {0, 0}) {
    auto t = std::make_unique<Torus>();
    t->segments.setComponents(segments);
    t->radii.setComponents(radii);
    t->sweepAngle.setComponents(sweep);
    t->startAngle.setComponents(start);
    return t;
}

// The hash is the expected result of meshHash. std::hex does not pad, so a value copied from a
// failure message may have fewer than sixteen digits.
struct Case {
    const char* name;
    uint64_t hash;
};

// Consistency comes before the hash so that an unsound mesh is reported as such and not as a
// changed bit. ASSERT_TRUE leaves only this function, so the caller still goes on to its next
// case.
void expectBits(MeshOperator& op, const Case& c) {
    op.update();
    const Mesh& m = op.getMesh();
    ASSERT_TRUE(m.consistent()) << c.name;
    const uint64_t got = meshHash(m);
    EXPECT_EQ(got, c.hash) << c.name << ": hash 0x" << std::hex << got << std::dec << ", " << describe(m);
}

} // namespace

// The primitives, small enough to be written plainly and large enough to
// be streamed past the cache, with odd counts, partial sweeps, negative
// sizes and degenerate faces (whose non-finite normals are pinned too).
TEST(MeshBits, PrimitivesKeepTheirBits) {
    // Holds a factory and not an operator, so filling the table builds nothing; each operator is
    // made when its turn comes.
    struct Primitive {
        Case c;
        std::function<std::unique_ptr<MeshOperator>()> make;
    };
    const std::vector<Primitive> cases = {
        {{"torus 256 x 256", 0x832c072e18378034ull},
         [] {
             return torus({256, 256}, {2, 0.5f});
         }},
        {{"torus 300 x 111, partial sweeps", 0x511b5d03d1861644ull},
         [] {
             return torus({300, 111}, {1.5f, 0.7f}, {270, 200}, {15, -30});
         }},
        {{"torus 7 x 5", 0x1867a4ea15c842feull},
         [] {
             return torus({7, 5}, {1, 0.25f}, {360, 360}, {10, 20});
         }},
        {{"torus 1 x 1", 0x12cd5d7937dc5828ull},
         [] {
             return torus({1, 1}, {2, 1});
         }},
        {{"torus 5 x 3, no tube (degenerate faces)", 0x4b6e28b2d582a462ull},
         [] {
             return torus({5, 3}, {2, 0});
         }},
        {{"torus 6 x 4, negative radii", 0xe213db41dc0ee039ull},
         [] {
             // Runs the first sweep backwards and the second twice round, with both radii below
             // zero, so the signs have to survive the whole build.
             return torus({6, 4}, {-1, -3}, {-90, 720});
         }},
        {{"cube 3 x 4 x 5", 0x8e981eb7b346fd5ull},
         [] {
             auto c = std::make_unique<Cube>();
             c->gridPoints.setComponents({3, 4, 5});
             // Counts and sizes differ on each axis, so a builder that swaps two axes changes the
             // hash.
             c->size.setComponents({1, 2, 3});
             return c;
         }},
        {{"cube 130 x 70 x 90, streamed", 0x75f50207e0bc6aaaull},
         [] {
             auto c = std::make_unique<Cube>();
             c->gridPoints.setComponents({130, 70, 90});
             c->size.setComponents({-0.5f, 3, 7});
             return c;
         }},
        {{"plane 5 x 3", 0x9d0b2efa5ef0c80dull},
         [] {
             auto p = std::make_unique<Plane>();
             p->gridPoints.setComponents({5, 3});
             p->size.setComponents({2, 1});
             return p;
         }},
        {{"plane 300 x 200, streamed", 0x61d5b4ea24cecdbcull},
         [] {
             auto p = std::make_unique<Plane>();
             p->gridPoints.setComponents({300, 200});
             p->size.setComponents({3.3f, -1.7f});
             return p;
         }},
        {{"line 9", 0x921b53113ad05ae2ull},
         [] {
             auto l = std::make_unique<Line>();
             l->segments.setValue(9);
             l->length.setValue(2.5f);
             // u rises from 0.1 to 0.9 while v falls from 0.2 to -0.4, so interpolation is pinned
             // in both directions.
             l->uvStart.setComponents({0.1f, 0.2f});
             l->uvEnd.setComponents({0.9f, -0.4f});
             return l;
         }},
    };
    for (const Primitive& p : cases) {
        auto op = p.make();
        expectBits(*op, p.c);
    }
}

// The modifiers over a torus, each on its own input so that a changed
// primitive shows in the case above and not here alone; each at a size
// written plainly and one streamed past the cache.
TEST(MeshBits, ModifiersKeepTheirBits) {
    // Paired by index with the sizes in transformed, so both arrays must keep the same order:
    // plain first, streamed second.
    const Case transforms[] = {{"transform", 0x6a6271478859ccfeull},
                               {"transform, streamed", 0x8d81b9b44ff8cd30ull}};
    const std::array<int32_t, 2> transformed[] = {{64, 48}, {200, 180}};
    for (int size = 0; size < 2; ++size) {
        auto t = torus(transformed[size], {2, 0.5f}, {300, 360}, {5, 0});
        MeshTransform transform;
        transform.addInput(t.get());
        // An uneven scale, turns about three axes and a pivot off the origin make the result
        // depend on the order of the steps, so reordering them shows in the hash.
        transform.translation.setComponents({1, 2, 3});
        transform.rotation.setComponents({0.3f, 0.2f, 0.1f});
        transform.scale.setComponents({1.5f, 1, 0.5f});
        transform.pivot.setComponents({0, 1, 0});
        expectBits(transform, transforms[size]);
    }
    const Case multiplied[] = {{"multiply", 0x8f8adc2f9429f16eull},
                               {"multiply, streamed", 0x59a276f7074cc9a9ull}};
    const int32_t copyCounts[] = {37, 400};
    for (int size = 0; size < 2; ++size) {
        auto t = torus({24, 16}, {2, 0.5f});
        MeshMultiply copies;
        copies.addInput(t.get());
        copies.copies.setValue(copyCounts[size]);
        copies.translationStep.setComponents({0.1f, 0, 0.5f});
        copies.rotationStep.setComponents({0, 0.05f, 0.1f});
        copies.scaleStep.setComponents({0.99f, 0.99f, 0.99f});
        copies.uvStep.setComponents({0.1f, 0});
        expectBits(copies, multiplied[size]);
    }
    const Case random[] = {{"multiply random", 0x1c7be0cc64e0f1f6ull},
                           {"multiply random, streamed", 0xdabc3eccbc57884bull}};
    const int32_t randomCounts[] = {11, 400};
    for (int size = 0; size < 2; ++size) {
        auto t = torus({12, 8}, {2, 0.5f});
        MeshMultiplyRandom copies;
        copies.addInput(t.get());
        copies.copies.setValue(randomCounts[size]);
        copies.translationStep.setComponents({0.1f, 0.2f, 0});
        copies.rotationStep.setComponents({0.1f, 0, 0.05f});
        copies.translationJitter.setComponents({1, 2, 3});
        copies.rotationJitter.setComponents({0.5f, 0.25f, 1});
        copies.scaleJitter.setComponents({0.1f, 0.2f, 0.3f});
        // The jitter follows the seed, so the hash holds for this seed alone, and a change in the
        // number or order of random draws breaks it as well.
        copies.seed.setValue(1234);
        expectBits(copies, random[size]);
    }
    const Case deformed[] = {{"wire deform", 0xff3e8883bb60836ull},
                             {"wire deform, streamed", 0x3e7c019086e0ee41ull}};
    const std::array<int32_t, 2> deformedSizes[] = {{40, 30}, {200, 180}};
    for (int size = 0; size < 2; ++size) {
        auto t = torus(deformedSizes[size], {2, 0.5f});
        // Left at its default parameters, so new defaults in SplineSpiral could move both hashes.
        SplineSpiral path;
        MeshWireDeform deform;
        deform.addInput(t.get());
        deform.addInput(&path);
        // The map axis is neither of unit length nor perpendicular to the up axis (their dot
        // product is 0.3), so the hash also pins how the operator copes with such a pair.
        deform.mapAxis.setComponents({0.3f, 0.2f, 1});
        deform.upAxis.setComponents({1, 0, 0});
        deform.uLength.setValue(2);
        deform.deltaScale.setValue(0.1f);
        deform.deltaRotation.setValue(30);
        expectBits(deform, deformed[size]);
    }
}
