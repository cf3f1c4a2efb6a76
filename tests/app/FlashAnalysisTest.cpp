// The flash analysis on generated clips at 60 fps: flashing squares and
// pictures at rates over and under three flashes a second, fades, red
// flashes, areas round a quarter of the picture, and the reports.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/FlashAnalysis.h"

using namespace lantern;

namespace {

constexpr double kFps = 60;

struct Rgb {
    uint8_t r, g, b;
};

// A picture of w x h pixels: `inside` within the rectangle [x0, x1) x
// [y0, y1), `outside` elsewhere.
std::vector<uint8_t> picture(int w, int h, Rgb outside, Rgb inside, int x0 = 0, int y0 = 0, int x1 = 0,
                             int y1 = 0) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside;
            uint8_t* px = &p[(size_t(y) * w + x) * 4];
            px[0] = c.r, px[1] = c.g, px[2] = c.b, px[3] = 255;
        }
    return p;
}

// Runs `frames` frames made by `frame(k)` through an analyser.
FlashAnalyzer analyse(int w, int h, int64_t frames, const std::function<std::vector<uint8_t>(int64_t)>& frame,
                      double start = 0) {
    FlashAnalyzer a(w, h, kFps, start);
    for (int64_t k = 0; k < frames; ++k)
        a.addFrame(frame(k).data());
    return a;
}

// On for the first half of each period of `hz`, off for the rest.
bool squareWave(int64_t k, double hz) {
    return std::fmod(double(k) * hz / kFps, 1.0) < 0.5;
}

int count(const FlashAnalyzer& a, FlashKind kind) {
    int n = 0;
    for (const FlashTransition& t : a.transitions())
        n += t.kind == kind;
    return n;
}

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

TEST(FlashAnalysis, FlashingSquareFailsAtFourHertzAndPassesAtTwo) {
    // Half of the picture (a square of 40 x 40 in 80 x 40) black and white.
    struct Case {
        double hz;
        bool fails;
    };
    for (const Case c : {Case{4, true}, Case{2, false}, Case{3, false}, Case{5, true}}) {
        SCOPED_TRACE(c.hz);
        const FlashAnalyzer a = analyse(80, 40, 180, [&](int64_t k) {
            return picture(80, 40, kBlack, squareWave(k, c.hz) ? kWhite : kBlack, 0, 0, 40, 40);
        });
        // Every change of the square is a transition of the picture, the
        // directions alternate, and the area is the square's.
        const auto& ts = a.transitions();
        ASSERT_GE(ts.size(), size_t(2 * c.hz * 3 - 2));
        EXPECT_LE(ts.size(), size_t(2 * c.hz * 3));
        for (size_t i = 0; i < ts.size(); ++i) {
            EXPECT_EQ(ts[i].kind, FlashKind::General);
            EXPECT_NEAR(ts[i].area, 0.5, 1e-9);
            if (i) {
                EXPECT_EQ(ts[i].direction, -ts[i - 1].direction);
            }
        }
        const auto failing = a.failingSeconds();
        EXPECT_EQ(!failing.empty(), c.fails);
        if (c.fails) {
            // Seven changes fit in the first second already; a full
            // second holds two for each cycle.
            ASSERT_EQ(failing.size(), 3u);
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(failing[size_t(s)].second, s);
            EXPECT_EQ(failing[1].generalTransitions, int(2 * c.hz));
            EXPECT_EQ(failing[1].redTransitions, 0);
            EXPECT_LE(failing[1].windowEnd - failing[1].windowStart, 1.0);
        }
    }
}

TEST(FlashAnalysis, OneFrameBrighteningsFiveTimesASecondFail) {
    // A mid-grey picture brightened by 36 of 255 for one frame every 12
    // frames: luminance 0.127 to 0.245, a flash each time.
    const FlashAnalyzer a = analyse(32, 18, 120, [](int64_t k) {
        const uint8_t v = k % 12 == 6 ? 136 : 100;
        return picture(32, 18, {v, v, v}, {v, v, v});
    });
    EXPECT_EQ(count(a, FlashKind::General), 20);
    EXPECT_FALSE(a.failingSeconds().empty());
    // The same brightening on a dark picture is under 0.1 of luminance.
    const FlashAnalyzer dark = analyse(32, 18, 120, [](int64_t k) {
        const uint8_t v = k % 12 == 6 ? 66 : 30;
        return picture(32, 18, {v, v, v}, {v, v, v});
    });
    EXPECT_EQ(dark.transitions().size(), 0u);
}

TEST(FlashAnalysis, ChangesThatAreNoFlash) {
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>(int64_t)> frame;
    };
    const Case cases[] = {
        {"changes of luminance under 0.1: black and grey 20",
         [](int64_t k) {
             return picture(20, 20, squareWave(k, 5) ? Rgb{20, 20, 20} : kBlack, kBlack);
         }},
        {"both states at or over 0.8 of luminance: 235 and 255",
         [](int64_t k) {
             const uint8_t v = squareWave(k, 5) ? 255 : 235;
             return picture(20, 20, {v, v, v}, {v, v, v});
         }},
        {"a still picture", [](int64_t) { return picture(20, 20, kBlack, kWhite, 0, 0, 10, 20); }},
        {"a fine checkerboard scrolling one pixel a frame, balanced",
         [](int64_t k) {
             std::vector<uint8_t> p(20 * 20 * 4);
             for (int y = 0; y < 20; ++y)
                 for (int x = 0; x < 20; ++x) {
                     const uint8_t v = (((x + int(k)) / 2 + y / 2) % 2) ? 255 : 0;
                     for (int c = 0; c < 3; ++c)
                         p[(size_t(y) * 20 + x) * 4 + c] = v;
                     p[(size_t(y) * 20 + x) * 4 + 3] = 255;
                 }
             return p;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FlashAnalyzer a = analyse(20, 20, 180, c.frame);
        EXPECT_EQ(a.transitions().size(), 0u);
        EXPECT_TRUE(a.failingSeconds().empty());
    }
}

TEST(FlashAnalysis, SlowFadeIsOneTransitionEachWay) {
    // Black to white over 2 s and back over 2 s: one change each way.
    const FlashAnalyzer a = analyse(16, 9, 240, [](int64_t k) {
        const double level = k < 120 ? k / 119.0 : (239 - k) / 119.0;
        const uint8_t v = uint8_t(std::lround(255 * level));
        return picture(16, 9, {v, v, v}, {v, v, v});
    });
    ASSERT_EQ(a.transitions().size(), 2u);
    EXPECT_EQ(a.transitions()[0].direction, 1);
    EXPECT_EQ(a.transitions()[1].direction, -1);
    // Counted once the fade has made 0.1 of luminance (grey 89 of 255),
    // not when it ends.
    EXPECT_LT(a.transitions()[0].time, 0.75);
    EXPECT_GT(a.transitions()[1].time, 2.0);
    EXPECT_TRUE(a.failingSeconds().empty());
}

TEST(FlashAnalysis, RedFlashIsCountedApartFromLuminance) {
    // Saturated red and a grey of nearly the same luminance, four times a
    // second: red flashes only.
    const FlashAnalyzer a = analyse(20, 20, 120, [](int64_t k) {
        const Rgb c = squareWave(k, 4) ? Rgb{255, 0, 0} : Rgb{128, 128, 128};
        return picture(20, 20, c, c);
    });
    EXPECT_EQ(count(a, FlashKind::General), 0);
    EXPECT_GE(count(a, FlashKind::Red), 14);
    const auto failing = a.failingSeconds();
    ASSERT_EQ(failing.size(), 2u);
    EXPECT_EQ(failing[1].generalTransitions, 0);
    EXPECT_EQ(failing[1].redTransitions, 8);

    // A red that is not saturated (R / (R + G + B) under 0.8 in linear
    // light) makes no red flash: an orange against the same grey.
    const FlashAnalyzer orange = analyse(20, 20, 120, [](int64_t k) {
        const Rgb c = squareWave(k, 4) ? Rgb{255, 160, 0} : Rgb{128, 128, 128};
        return picture(20, 20, c, c);
    });
    EXPECT_EQ(count(orange, FlashKind::Red), 0);
}

TEST(FlashAnalysis, AreaJustUnderAQuarterPassesJustOverFails) {
    // A white rectangle of 24 % or 26 % of a 100 x 100 picture, 5 Hz.
    struct Case {
        int height; // of a 40-wide rectangle
        bool fails;
    };
    for (const Case c : {Case{60, false}, Case{65, true}, Case{63, true}, Case{62, false}}) {
        SCOPED_TRACE(c.height);
        const FlashAnalyzer a = analyse(100, 100, 120, [&](int64_t k) {
            return picture(100, 100, kBlack, squareWave(k, 5) ? kWhite : kBlack, 10, 10, 50, 10 + c.height);
        });
        EXPECT_EQ(!a.failingSeconds().empty(), c.fails) << a.transitions().size() << " transitions";
        EXPECT_EQ(a.transitions().empty(), !c.fails);
    }
}

TEST(FlashAnalysis, SecondsAreOnTheTimelineOfTheFirstFrame) {
    // A 4 Hz flash from 80.5 s to 82 s of a clip analysed from 80 s.
    const FlashAnalyzer a = analyse(
        16, 9, 180,
        [](int64_t k) {
            return picture(16, 9, k >= 30 && k < 120 && squareWave(k, 4) ? kWhite : kBlack, kBlack);
        },
        80.0);
    const auto failing = a.failingSeconds();
    ASSERT_EQ(failing.size(), 1u);
    EXPECT_EQ(failing[0].second, 81);
    EXPECT_GE(failing[0].windowStart, 80.5);
    EXPECT_LT(failing[0].windowEnd, 82.0);
}

TEST(FlashAnalysis, ReportsNameTheFailingSeconds) {
    const FlashAnalyzer a = analyse(
        16, 9, 120, [](int64_t k) { return picture(16, 9, squareWave(k, 6) ? kWhite : kBlack, kBlack); });
    const auto failing = a.failingSeconds();
    ASSERT_EQ(failing.size(), 2u);
    const std::string table = formatFlashTable(a, failing, 0, 2);
    EXPECT_NE(table.find("2 seconds have more than 3"), std::string::npos) << table;
    EXPECT_NE(table.find("6.0"), std::string::npos) << table; // 12 transitions: 6 flashes
    const std::string json = formatFlashJson(a, failing, "demo \"x\".yaml", 0, 2);
    EXPECT_NE(json.find("\"pass\": false"), std::string::npos);
    EXPECT_NE(json.find("\"file\": \"demo \\\"x\\\".yaml\""), std::string::npos) << json;
    EXPECT_NE(json.find("{\"second\": 1, \"generalFlashes\": 6.0, \"redFlashes\": 0.0"), std::string::npos)
        << json;

    const FlashAnalyzer still = analyse(16, 9, 10, [](int64_t) { return picture(16, 9, kBlack, kBlack); });
    EXPECT_NE(formatFlashTable(still, {}, 0, 1).find("no second has more than 3"), std::string::npos);
    EXPECT_NE(formatFlashJson(still, {}, "d", 0, 1).find("\"pass\": true"), std::string::npos);
}

} // namespace
