/*
 * Builds the level tables and composites a colour over a background pixel in integers. overWeights
 * turns the two alphas into the result alpha and the weight k for both blendOver and
 * BlendOverTable. The two must also divide their channel terms in the same way, or the tabled
 * result would differ from the direct one.
 */
#include "Operators/Bitmap/PixelMath.h"

#include <cmath>

namespace lantern {

void buildLevelTable(const std::array<uint8_t, 4>& level, LevelTable& out) {
    for (int c = 0; c < 4; ++c) {
        float g = static_cast<float>(level[c] / 128.0);
        if (g > 1.0f) g = static_cast<float>(std::pow(static_cast<double>(g), 4.0 * g));
        for (int i = 0; i < 256; ++i) {
            float base = static_cast<float>(i / 256.0);
            out.t[c][i] = truncToInt(std::pow(static_cast<double>(base), static_cast<double>(g)) * 256.0);
        }
    }
}

namespace {

struct OverWeights {
    int32_t alpha; // A
    uint32_t k;    // weight of P
};

OverWeights overWeights(int32_t pa, int32_t qa, int32_t divisor) {
    int32_t product = (255 - pa) * (255 - qa);
    int32_t t = divisor == 256 ? product >> 8 : product / divisor;
    int32_t a = 255 - t;
    // With divisor 256 two transparent pixels give 65025 >> 8 = 254 and so alpha 1; with 255 they
    // give alpha 0, which divideSmall does not cover. a is never below pa, so k stays within 255
    // and 255 - k does not wrap.
    uint32_t k = a == 0 ? 0u : divideSmall(static_cast<uint32_t>(pa) * 255u, static_cast<uint32_t>(a));
    return {a, k};
}

} // namespace

uint32_t blendOver(uint32_t p, uint32_t q, int32_t divisor) {
    OverWeights w = overWeights(static_cast<int32_t>(alphaOf(p)), static_cast<int32_t>(alphaOf(q)), divisor);
    uint32_t out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = channelOf(p, c) * 255u * w.k / 65025u + channelOf(q, c) * (255u - w.k) / 255u;
    return packPixel(out[0], out[1], out[2], static_cast<uint32_t>(w.alpha));
}

BlendOverTable::BlendOverTable(uint32_t p, int32_t divisor) {
    for (int32_t qa = 0; qa < 256; ++qa) {
        OverWeights w = overWeights(static_cast<int32_t>(alphaOf(p)), qa, divisor);
        Entry& e = entries_[qa];
        for (int c = 0; c < 3; ++c)
            e.term[c] = channelOf(p, c) * 255u * w.k / 65025u;
        e.keep = 255u - w.k;
        e.alpha = static_cast<uint32_t>(w.alpha) & 0xFFu;
    }
}

} // namespace lantern
