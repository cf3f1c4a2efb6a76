#include "Operators/Bitmap/Merge.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "Operators/Bitmap/PixelMath.h"
#include "Operators/Bitmap/RowParallel.h"

namespace lantern {

Merge::Merge(int32_t width, int32_t height) : BitmapOperator(width, height) { registerAsDependent(); }

namespace {

constexpr int kColorFunctions = 15;
constexpr int kAlphaFunctions = 7;

// Exact x / d for 0 <= x <= 65025 and 1 <= d <= 255 by a multiply and a
// shift (the normal function divides by the result weight on every pixel).
struct Reciprocals {
    uint64_t m[256];
    Reciprocals() {
        m[0] = 0;
        for (uint64_t d = 1; d < 256; ++d) m[d] = (uint64_t(1) << 32) / d + 1;
    }
};
const Reciprocals kReciprocals;

inline int32_t divide(int32_t x, int32_t d) {
    if (d >= 1 && d <= 255 && x >= 0 && x <= 65025)
        return static_cast<int32_t>((static_cast<uint64_t>(x) * kReciprocals.m[d]) >> 32);
    return safeDiv(x, d);
}

struct Context {
    Merge::Weights w;
    std::array<uint8_t, 4> first, second;
};

// f(x, y): x from the base, y from the layer, c the channel (for threshold).
template <int F> inline int32_t colorFn(int32_t x, int32_t y, int c, const Context& ctx) {
    if constexpr (F == 0) {
        const int32_t beta = ctx.w.result == 0 ? 0 : divide(wrapMul(ctx.w.layer, 255), ctx.w.result);
        return wrapMul(255 - beta, x) / 255 + wrapMul(wrapMul(beta, y), 255) / 65025;
    } else if constexpr (F == 1) {
        return (x * y) >> 8;
    } else if constexpr (F == 2) {
        return 255 - (((255 - y) * (255 - x)) >> 8);
    } else if constexpr (F == 3) {
        return x >= 128 ? 255 - (((255 - y) * (255 - x)) >> 7) : (x * y) >> 7;
    } else if constexpr (F == 4) {
        return y == 255 ? 255 : x * 256 / (255 - y);
    } else if constexpr (F == 5) {
        return x + y;
    } else if constexpr (F == 6) {
        return x - y;
    } else if constexpr (F == 7) {
        return x & y;
    } else if constexpr (F == 8) {
        return x | y;
    } else if constexpr (F == 9) {
        return x ^ y;
    } else if constexpr (F == 10) {
        return y != 0 ? x % y : x;
    } else if constexpr (F == 11) {
        return std::min(x, y);
    } else if constexpr (F == 12) {
        return std::max(x, y);
    } else if constexpr (F == 13) {
        return std::abs(x - y);
    } else {
        return y < x ? ctx.first[c] : ctx.second[c];
    }
}

template <bool Clamp> inline uint32_t store(int32_t v) {
    if constexpr (Clamp) return clampToByte(v);
    return static_cast<uint32_t>(v) & 0xFFu;
}

// One pixel of the overlap: a base, b layer.
template <int F, int A, bool Clamp> inline uint32_t blendPixel(uint32_t a, uint32_t b, Context& ctx) {
    const int32_t aa = static_cast<int32_t>(alphaOf(a)), ba = static_cast<int32_t>(alphaOf(b));
    int32_t out[4];
    auto mixed = [&](int c) {
        const int32_t ac = static_cast<int32_t>(channelOf(a, c)), bc = static_cast<int32_t>(channelOf(b, c));
        return (wrapMul(ba, colorFn<F>(ac, bc, c, ctx)) >> 8) + (((255 - ba) * ac) >> 8);
    };
    auto plain = [&](int c) {
        return colorFn<F>(static_cast<int32_t>(channelOf(a, c)), static_cast<int32_t>(channelOf(b, c)), c, ctx);
    };
    if constexpr (A == 0) {
        ctx.w.result = 255 - ((255 - ba) * (255 - aa)) / 256;
        ctx.w.layer = ba;
        for (int c = 0; c < 3; ++c) out[c] = mixed(c);
        out[3] = ctx.w.result;
    } else if constexpr (A == 1) {
        for (int c = 0; c < 3; ++c) out[c] = static_cast<int32_t>(channelOf(a, c));
        out[3] = colorFn<F>(aa, ba, 3, ctx);
    } else if constexpr (A == 2) {
        ctx.w.result = 255 - ((255 - ba) * (255 - aa)) / 256;
        ctx.w.layer = ba;
        ctx.w.result = colorFn<F>(aa, ba, 3, ctx);
        for (int c = 0; c < 3; ++c) out[c] = plain(c);
        out[3] = ctx.w.result;
    } else if constexpr (A == 3) {
        ctx.w.result = (aa * ba) >> 8;
        ctx.w.layer = ba;
        for (int c = 0; c < 3; ++c) out[c] = plain(c);
        out[3] = ctx.w.result;
    } else if constexpr (A == 4) {
        ctx.w.result = aa;
        ctx.w.layer = ba;
        for (int c = 0; c < 3; ++c) out[c] = mixed(c);
        out[3] = aa;
    } else if constexpr (A == 5) {
        ctx.w.result = ba;
        ctx.w.layer = ba;
        for (int c = 0; c < 3; ++c) out[c] = plain(c);
        out[3] = ba;
    } else {
        for (int c = 0; c < 3; ++c) out[c] = static_cast<int32_t>(channelOf(a, c));
        out[3] = aa * static_cast<int32_t>(redOf(b)) / 255;
    }
    return store<Clamp>(out[0]) | store<Clamp>(out[1]) << 8 | store<Clamp>(out[2]) << 16 | store<Clamp>(out[3]) << 24;
}

// The overlap of a layer with the result: rows [y0, y1) and columns
// [x0, x1) of the result, read from the layer at (x - lx, y - ly).
struct Region {
    int32_t x0, x1, y0, y1, lx, ly;
};

template <int F, int A, bool Clamp>
void blendRows(Bitmap& result, const Bitmap& layer, const Region& reg, int32_t first, int32_t end, Context& ctx) {
    for (int32_t y = first; y < end; ++y) {
        uint32_t* dst = result.row(y);
        const uint32_t* src = layer.row(y - reg.ly);
        for (int32_t x = reg.x0; x < reg.x1; ++x) dst[x] = blendPixel<F, A, Clamp>(dst[x], src[x - reg.lx], ctx);
    }
}

using BlendRowsFn = void (*)(Bitmap&, const Bitmap&, const Region&, int32_t, int32_t, Context&);

template <int F, int A, bool Clamp> constexpr BlendRowsFn entry() { return &blendRows<F, A, Clamp>; }

template <int... I> constexpr auto makeTable(std::integer_sequence<int, I...>) {
    // Index = (F x 7 + A) x 2 + clamp.
    return std::array<BlendRowsFn, sizeof...(I)>{entry<I / 14, (I / 2) % 7, (I % 2) == 1>()...};
}
constexpr auto kBlendTable = makeTable(std::make_integer_sequence<int, kColorFunctions * kAlphaFunctions * 2>());

} // namespace

void Merge::compute() {
    const int32_t cm = colorMode.getValue(), am = alphaMode.getValue();
    const bool clamped = clamp.getValue() != 0;
    Context ctx;
    ctx.first = firstConstant.getComponents();
    ctx.second = secondConstant.getComponents();
    const auto off = offset.getComponents();
    Bitmap* base = pullInput(0);
    if (!base) return fillOpaqueBlack();
    resize();
    if (base->width() != bitmap_.width() || base->height() != bitmap_.height()) return fillOpaqueBlack();
    std::memcpy(bitmap_.pixels(), base->pixels(), bitmap_.pixelCount() * 4);
    if (inputs.size() < 2) return;

    if (cm >= 0 && cm < kColorFunctions) colorFunction_ = cm;
    if (am >= 0 && am < kAlphaFunctions) alphaFunction_ = am;
    for (int32_t i = 1; i < inputs.size(); ++i) pullInput(i);

    const BlendRowsFn blend = kBlendTable[(colorFunction_ * kAlphaFunctions + alphaFunction_) * 2 + (clamped ? 1 : 0)];
    const int32_t aw = bitmap_.width(), ah = bitmap_.height();
    for (int32_t i = 1; i < inputs.size(); ++i) {
        BitmapOperator* in = bitmapInput(i);
        if (!in) continue;
        const Bitmap& layer = in->getBitmap();
        const int32_t bw = layer.width(), bh = layer.height();
        const int32_t x0 = std::clamp(wrapAdd((aw - bw) / 2, off[0]), -bw, std::max(aw - 1, -bw));
        const int32_t y0 = std::clamp(wrapAdd((ah - bh) / 2, off[1]), -bh, std::max(ah - 1, -bh));
        Region reg{std::max(x0, 0), std::min(x0 + bw, aw), std::max(y0, 0), std::min(y0 + bh, ah), x0, y0};
        if (reg.x1 <= reg.x0 || reg.y1 <= reg.y0) continue;
        // Rows are independent: a pixel either sets the weights it uses or
        // (rules 1 and 6) only reads them, unchanged since the pixel that
        // last set them. The weights left behind are the last pixel's, so
        // they come from the band holding the last row.
        Context lastBand = ctx;
        lastBand.w = weights_;
        Bitmap& result = bitmap_;
        auto band = [&](int32_t first, int32_t end) {
            if (end == reg.y1 - reg.y0) {
                blend(result, layer, reg, reg.y0 + first, reg.y0 + end, lastBand);
            } else {
                Context local = ctx;
                local.w = weights_;
                blend(result, layer, reg, reg.y0 + first, reg.y0 + end, local);
            }
        };
        forEachRowBand(reg.y1 - reg.y0, reg.x1 - reg.x0, band);
        weights_ = lastBand.w;
    }
}

} // namespace lantern
