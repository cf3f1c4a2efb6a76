// Side-by-side timing of Blur (box, radius 16, both directions) and libvips
// convsep with a 33-tap integer box mask, on the same 512 x 512 RGBA image
// in memory, in one process. Built by compare-blur.sh; libvips is only
// needed for this measurement, never by lantern.

#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "Operators/Bitmap/Blur.h"

using namespace lantern;
using Clock = std::chrono::steady_clock;

namespace {

class Source : public BitmapOperator {
  public:
    explicit Source(int32_t side) : BitmapOperator(side, side) {
        uint32_t s = 1;
        for (size_t i = 0; i < bitmap_.pixelCount(); ++i)
            bitmap_.pixels()[i] = s = s * 1664525u + 1013904223u;
        clearDirty();
    }
    void resize() override {}

  protected:
    void compute() override {}
};

double medianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) vips_error_exit("vips init");
    vips_cache_set_max(0); // every run computes
    const int side = 512, runs = argc > 1 ? std::atoi(argv[1]) : 41;

    Source source(side);
    Blur blur(256, 256);
    blur.addInput(&source);
    blur.shape.setValue(0);
    blur.direction.setValue(2);
    blur.wrap.setValue(0);
    blur.radius.setValue(16);
    blur.amplify.setValue(16);

    VipsImage* in = vips_image_new_from_memory(source.getBitmap().pixels(), size_t(side) * side * 4, side,
                                               side, 4, VIPS_FORMAT_UCHAR);
    VipsImage* mask = vips_image_new_matrix(33, 1);
    for (int i = 0; i < 33; ++i)
        *VIPS_MATRIX(mask, i, 0) = 1.0;
    vips_image_set_double(mask, "scale", 33.0);
    vips_image_set_double(mask, "offset", 0.0);

    std::vector<double> ours, theirs;
    for (int run = 0; run < runs; ++run) {
        // Alternate, so both see the same machine load.
        auto t0 = Clock::now();
        blur.invalidate();
        blur.update();
        auto t1 = Clock::now();
        VipsImage* out = nullptr;
        if (vips_convsep(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr))
            vips_error_exit("convsep");
        size_t bytes = 0;
        void* pixels = vips_image_write_to_memory(out, &bytes);
        auto t2 = Clock::now();
        g_free(pixels);
        g_object_unref(out);
        if (run > 0) { // the first run warms caches and thread pools
            ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
    }
    const double a = medianMs(ours), b = medianMs(theirs);
    std::printf("Blur box r16 both directions 512x512: %.3f ms (median of %zu)\n", a, ours.size());
    std::printf("vips convsep 33-tap integer box 512x512: %.3f ms (median of %zu, vips %s)\n", b,
                theirs.size(), vips_version_string());
    std::printf("vips / lantern: %.2fx\n", b / a);
    g_object_unref(mask);
    g_object_unref(in);
    vips_shutdown();
    return 0;
}
