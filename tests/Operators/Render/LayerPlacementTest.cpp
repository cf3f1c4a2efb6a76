// Where a Layer2D lands: pixel sizes and edges in destination fractions.

#include <gtest/gtest.h>

#include "Operators/Render/Layer2D.h"

namespace lantern {
namespace {

struct PlacementCase {
    const char* name;
    LayerPlacement in;
    int32_t pw, ph;
    double left, right, bottom, top;
};

LayerPlacement placement(Vector2Int dest, Vector2Int input, bool stretch, float sx = 1, float sy = 1,
                         float px = 0, float py = 0, float ax = 0, float ay = 0) {
    LayerPlacement p;
    p.destination = dest;
    p.input = input;
    p.stretch = stretch;
    p.scale[0] = sx, p.scale[1] = sy;
    p.position[0] = px, p.position[1] = py;
    p.anchor[0] = ax, p.anchor[1] = ay;
    return p;
}

TEST(LayerPlacement, SizesMarginsAndEdges) {
    const PlacementCase cases[] = {
        // Keeping 16:9 on 4:3: 1365 pixels wide; the margin -341 / 2 is
        // -170 toward zero, so the quad spans 1364 pixels, centred.
        {"aspect kept", placement({1024, 768}, {1920, 1080}, false), 1365, 768, -170.0 / 1024,
         1 + 170.0 / 1024, 0, 1},
        {"stretched, full", placement({1024, 768}, {1920, 1080}, true), 1024, 768, 0, 1, 0, 1},
        {"right half of the middle band", placement({1024, 768}, {16, 16}, true, 0.5f, 0.5f, 0.25f), 512, 384,
         0.5, 1.0, 0.25, 0.75},
        // An odd margin rounds toward zero: (101 - 50) / 2 = 25.
        {"odd margin", placement({101, 100}, {10, 10}, true, 0.5f, 0.5f), 50, 50, 25.0 / 101, 1 - 25.0 / 101,
         0.25, 0.75},
        // The anchor moves the layer by its own size.
        {"anchored", placement({200, 100}, {1, 1}, true, 0.5f, 0.5f, 0, 0, 0.5f, -1.0f), 100, 50, 0.25 - 0.25,
         0.75 - 0.25, 0.25 + 0.5, 0.75 + 0.5},
    };
    for (const PlacementCase& c : cases) {
        LayerRect r;
        ASSERT_TRUE(placeLayer(c.in, r)) << c.name;
        EXPECT_EQ(r.pixelWidth, c.pw) << c.name;
        EXPECT_EQ(r.pixelHeight, c.ph) << c.name;
        EXPECT_NEAR(r.left, c.left, 1e-6) << c.name;
        EXPECT_NEAR(r.right, c.right, 1e-6) << c.name;
        EXPECT_NEAR(r.bottom, c.bottom, 1e-6) << c.name;
        EXPECT_NEAR(r.top, c.top, 1e-6) << c.name;
    }
    // The spanned pixels of the first case.
    LayerRect r;
    placeLayer(cases[0].in, r);
    EXPECT_NEAR((r.right - r.left) * 1024, 1364, 1e-9);
}

TEST(LayerPlacement, NothingToPlaceWithoutSizes) {
    LayerRect r;
    EXPECT_FALSE(placeLayer(placement({0, 0}, {16, 16}, true), r));
    EXPECT_FALSE(placeLayer(placement({64, 64}, {16, 0}, false), r));
    // Stretching does not need the input's aspect ratio.
    EXPECT_TRUE(placeLayer(placement({64, 64}, {0, 0}, true), r));
    // Scales beyond any pixel count stay defined.
    ASSERT_TRUE(placeLayer(placement({64, 64}, {16, 16}, false, 1e30f, -1e30f), r));
    EXPECT_EQ(r.pixelWidth, INT32_MAX);
    EXPECT_EQ(r.pixelHeight, INT32_MIN);
}

} // namespace
} // namespace lantern
