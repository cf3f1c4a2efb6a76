/*
 * Exercises the array operators through small graphs built by hand: a source is wired in with
 * addInput(), changed, and the result read through elements(), which updates a dirty operator and
 * copies its array out. Dirtiness drives the whole flow, so many cases check when an operator
 * recomputes as well as what it yields. The Fourier transform is held to two references, FFTW
 * within a tolerance and a plain scalar routine bit for bit. Ring-mode FIFOs share a write counter
 * that outlives them, so the tests that use it reset it first.
 */
#include <gtest/gtest.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Operators/Array/ArrayEval.h"
#include "Operators/Array/ArrayOperators.h"
#include "Operators/Array/AudioWindow.h"
#include "Operators/Array/FourierTransform.h"
#include "Operators/Spline/SplineOperator.h"

using namespace lantern;

namespace {

// Updates only when dirty, so calling it again on a clean operator records or computes nothing.
// The result is a copy and can be compared with the state after later updates.
std::vector<float> elements(ArrayOperator& op) {
    if (op.isDirty()) op.update();
    const FloatArray& a = op.getArray();
    return std::vector<float>(a.data(), a.data() + a.count());
}

// An array input with settable contents; clean once filled.
struct SourceArray : ArrayOperator {
    SourceArray() : ArrayOperator(0) {}
    void set(const std::vector<float>& values) {
        array_.resize(static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            array_[static_cast<int32_t>(i)] = values[i];
        // The order matters: invalidate() marks the dependents dirty, then clearDirty() makes this
        // operator alone clean again, so that readers take the values as filled in.
        invalidate();
        clearDirty();
    }
    // Keeps the size chosen in set(); the base would size itself from an input, and there is none
    // here.
    void resize() override {}
};

// A fixed seed makes a failing window repeatable. Values lie in [-1, 1).
std::vector<float> randomWindow(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(gen);
    return v;
}

// Magnitudes of the first n/2 bins of the same Hann-windowed block, in
// double precision by FFTW.
std::vector<double> referenceSpectrum(const std::vector<float>& x) {
    const int n = static_cast<int>(x.size());
    fftw_complex* in = fftw_alloc_complex(n);
    fftw_complex* out = fftw_alloc_complex(n);
    fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i) {
        // The demo's window: sin^2 with pi = 3.1416 and the angle in float.
        double s = std::sin(static_cast<double>(static_cast<float>(i * 3.1416 / n)));
        // The signal is real, so the imaginary part is zero and the upper half of the spectrum
        // only mirrors the lower; that is why n/2 magnitudes are enough. FFTW does not scale by
        // 1/n, so the magnitudes grow with the length.
        in[i][0] = s * s * x[i];
        in[i][1] = 0.0;
    }
    fftw_execute(plan);
    std::vector<double> magnitudes(n / 2);
    for (int k = 0; k < n / 2; ++k)
        magnitudes[k] = std::hypot(out[k][0], out[k][1]);
    fftw_destroy_plan(plan);
    // Memory from fftw_alloc_complex has to go back through fftw_free, not free or delete.
    fftw_free(in);
    fftw_free(out);
    return magnitudes;
}

} // namespace

// The size is taken over at invalidate(), before any update, but the contents are not: the source
// holds 1, 2, 3 and the result is still zeros.
TEST(ArrayOperator, BaseIsAZeroedArrayFollowingInputZero) {
    ArrayOperator plain;
    EXPECT_EQ(elements(plain), std::vector<float>(512, 0.0f));
    SourceArray source;
    source.set({1, 2, 3});
    plain.addInput(&source);
    plain.invalidate();
    EXPECT_EQ(plain.getCount(), 3);
    EXPECT_EQ(elements(plain), std::vector<float>(3, 0.0f));
}

TEST(ArrayConstant, CountAndValue) {
    ArrayConstant c;
    EXPECT_EQ(c.getCount(), 512);
    c.count.setValue(3);
    c.value.setValue(1.5f);
    EXPECT_EQ(c.getCount(), 512); // only its update sets the count
    EXPECT_EQ(elements(c), std::vector<float>(3, 1.5f));
    // A negative count yields an empty array, not an error.
    c.count.setValue(-4);
    EXPECT_EQ(elements(c), std::vector<float>());
}

// sin^2 is 1/2 - cos/2, so over 512 samples the window sums to 256 in bin 0 and leaves 128 in bin
// 1. The constant 2 doubles both, to 512 and 256, and the other bins cancel. The tolerance leaves
// room for the rounded pi.
TEST(ArrayFFT, SpectrumOfAConstantIsTheHannWindowSpectrum) {
    SourceArray source;
    source.set(std::vector<float>(512, 2.0f));
    ArrayFFT fft;
    fft.addInput(&source);
    auto bins = elements(fft);
    ASSERT_EQ(bins.size(), 256u);
    EXPECT_NEAR(bins[0], 256.0f * 2.0f, 0.01f);
    EXPECT_NEAR(bins[1], 128.0f * 2.0f, 0.01f);
    for (size_t k = 2; k < bins.size(); ++k)
        EXPECT_NEAR(bins[k], 0.0f, 0.01f) << k;
}

TEST(ArrayFFT, MatchesFFTWOnRandomWindows) {
    SourceArray source;
    ArrayFFT fft;
    fft.addInput(&source);
    unsigned seed = 1;
    // One operator serves all lengths, growing, repeating and shrinking, so anything it wrongly
    // carried over from the previous length would show up as a mismatch.
    for (int n : {2, 4, 64, 512, 512, 2048, 512}) {
        auto window = randomWindow(n, seed++);
        source.set(window);
        auto bins = elements(fft);
        auto expected = referenceSpectrum(window);
        ASSERT_EQ(bins.size(), expected.size()) << n;
        // The twiddle factors use the rounded pi 3.1416, which moves every
        // bin by up to about 1e-5 of the peak; bins below 1% of the peak are
        // therefore held to that absolute bound, all others to 1e-3 relative.
        const double peak = *std::max_element(expected.begin(), expected.end());
        // With a peak of 100, a bin of 50 may be off by 0.05, while a bin of 0.2 is held to 0.001,
        // the bound for a bin of 1.
        for (int k = 0; k < n / 2; ++k)
            EXPECT_NEAR(bins[k], expected[k], 1e-3 * std::max(expected[k], 0.01 * peak))
                << "n " << n << " bin " << k;
    }
}

namespace {

// The classic one-based routine written out plainly, each expression in
// double and rounded to float where stored.
void plainTransform(std::vector<float>& data, int n) {
    float* d = data.data() - 1;
    // Bit-reversal reordering. Real parts sit at odd positions with their imaginary parts right
    // after, and j is the mirrored position of i. Swapping only when j > i exchanges each pair
    // once; a second swap would undo it. For n = 4, j runs 1, 5, 3, 7, so only the pairs at 3 and
    // 5 change places.
    int j = 1;
    for (int i = 1; i < 2 * n; i += 2) {
        if (j > i) {
            std::swap(d[j], d[i]);
            std::swap(d[j + 1], d[i + 1]);
        }
        // Adds one to j with the carry running from the top bit down: set high bits are cleared,
        // then the next lower one is set. For n = 4 and j = 5, 4 is taken off, m becomes 2 and j
        // ends at 3.
        int m = n;
        while (m >= 2 && j > m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    // Each pass joins half-blocks of mmax floats into blocks twice as long. For n = 8 mmax is 2,
    // 4, 8; for n = 1 no pass runs and the data stays as it is.
    for (int mmax = 2; 2 * n > mmax; mmax *= 2) {
        float theta = static_cast<float>(-(2.0 * 3.1416f / mmax));
        float wtemp = static_cast<float>(std::sin(0.5 * theta));
        // This is cos(theta) - 1 written as -2 sin^2(theta/2), which keeps its precision for small
        // angles. The recurrence below adds the old wr and wi back to make up for the missing 1.
        float wpr = static_cast<float>(-2.0 * wtemp * wtemp);
        float wpi = static_cast<float>(std::sin(static_cast<double>(theta)));
        float wr = 1.0f, wi = 0.0f;
        for (int m = 1; m < mmax; m += 2) {
            for (int i = m; i <= 2 * n; i += 2 * mmax) {
                // k is the partner of i in the second half of the block. Both outputs need the old
                // d[i], so d[k] is written first and d[i] last.
                int k = i + mmax;
                float tr =
                    static_cast<float>(static_cast<double>(wr) * d[k] - static_cast<double>(wi) * d[k + 1]);
                float ti =
                    static_cast<float>(static_cast<double>(wr) * d[k + 1] + static_cast<double>(wi) * d[k]);
                d[k] = d[i] - tr;
                d[k + 1] = d[i + 1] - ti;
                d[i] += tr;
                d[i + 1] += ti;
            }
            // wi needs the previous wr, which the next line overwrites.
            float old = wr;
            wr = static_cast<float>(static_cast<double>(wr) * wpr - static_cast<double>(wi) * wpi + wr);
            wi = static_cast<float>(static_cast<double>(wi) * wpr + static_cast<double>(old) * wpi + wi);
        }
    }
}

} // namespace

TEST(ArrayFFT, TransformIsBitExactToThePlainRoutine) {
    for (int n : {1, 2, 8, 512, 4096}) {
        auto values = randomWindow(2 * n, 100 + n);
        // The comparison below uses memcmp because == would treat -0 and +0 as equal.
        values[0] = -0.0f; // signed zeros must come out the same too
        auto expected = values;
        plainTransform(expected, n);
        complexTransform(values.data(), n);
        for (int k = 0; k < 2 * n; ++k)
            ASSERT_EQ(std::memcmp(&values[k], &expected[k], sizeof(float)), 0)
                << "n " << n << " position " << k;
        // Magnitudes: sqrt(re^2 + im^2) in double, rounded to float.
        std::vector<float> magnitudes(n);
        // The transform worked in place, so these are magnitudes of its output and not of the
        // random input.
        complexMagnitudes(values.data(), magnitudes.data(), n);
        for (int k = 0; k < n; ++k) {
            double re = values[2 * k], im = values[2 * k + 1];
            ASSERT_EQ(magnitudes[k], static_cast<float>(std::sqrt(re * re + im * im)))
                << "n " << n << " bin " << k;
        }
    }
    // An odd count of magnitudes ends with a single value.
    std::vector<float> three = {3, 4, -5, 12, 0.5f, -1.2f}, out(3);
    complexMagnitudes(three.data(), out.data(), 3);
    EXPECT_EQ(out, (std::vector<float>{5, 13,
                                       static_cast<float>(std::sqrt(0.25 + double(-1.2f) * double(-1.2f)))}));
    // A length that is not a power of two is refused rather than scrambled.
    auto odd = randomWindow(14, 3), untouched = odd;
    // Seven complex values, hence the 14 floats above.
    complexTransform(odd.data(), 7);
    EXPECT_EQ(odd, untouched);
}

TEST(ArrayFFT, KeepsItsOutputForLengthsThatAreNotPowersOfTwo) {
    SourceArray source;
    source.set(randomWindow(512, 9));
    ArrayFFT fft;
    fft.addInput(&source);
    auto before = elements(fft);
    // The update does run on the 1000 values, but it leaves the 256 bins of the earlier 512-sample
    // window in place.
    source.set(randomWindow(1000, 10));
    EXPECT_TRUE(fft.isDirty());
    EXPECT_EQ(elements(fft), before);
    source.set({});
    EXPECT_EQ(elements(fft), std::vector<float>()); // 0 counts as a power of two
}

// With no input, or one that is not an array, the update leaves the initial 512 zeros.
TEST(ArrayFFT, NeedsExactlyOneArrayInput) {
    ArrayFFT none;
    EXPECT_EQ(elements(none), std::vector<float>(512, 0.0f));
    FloatOperator notAnArray;
    ArrayFFT wrong;
    wrong.addInput(&notAnArray);
    EXPECT_EQ(elements(wrong), std::vector<float>(512, 0.0f));
}

TEST(ArrayFIFO, ScrollingModeKeepsTheNewestLast) {
    FloatOperator input;
    ArrayFIFO fifo;
    fifo.length.setValue(4);
    fifo.addInput(&input);
    // elements() is called for its update: each changed input value makes the FIFO dirty, and that
    // one update records it. Three records in four slots leave one of the initial zeros in front.
    for (float v : {1.0f, 2.0f, 3.0f}) {
        input.setValue(v);
        elements(fifo);
    }
    EXPECT_EQ(elements(fifo), (std::vector<float>{0, 1, 2, 3}));
    // A clean FIFO records nothing more.
    EXPECT_EQ(elements(fifo), (std::vector<float>{0, 1, 2, 3}));
    // A new length starts over.
    fifo.length.setValue(2);
    input.setValue(4.0f);
    EXPECT_EQ(elements(fifo), (std::vector<float>{0, 4}));
}

// The position is the shared count modulo the length. The writes go a 1, b 2, a 3, b 4 (position
// 0), a 5 (position 1), so each FIFO has gaps where the other one wrote.
TEST(ArrayFIFO, RingModeSharesOneWriteCounter) {
    resetRingWriteCounter();
    FloatOperator input(7.0f);
    ArrayFIFO a, b;
    for (ArrayFIFO* f : {&a, &b}) {
        f->length.setValue(4);
        f->mode.setValue(1);
        f->addInput(&input);
    }
    EXPECT_EQ(elements(a), (std::vector<float>{0, 7, 0, 0})); // the first write goes to position 1
    EXPECT_EQ(elements(b), (std::vector<float>{0, 0, 7, 0})); // the next FIFO continues the count
    input.setValue(8.0f);
    EXPECT_EQ(elements(a), (std::vector<float>{0, 7, 0, 8}));
    input.setValue(9.0f);
    // Only b is updated here, so 9 takes a count but never reaches a, which next sees 10.
    elements(b);
    input.setValue(10.0f);
    EXPECT_EQ(elements(a), (std::vector<float>{0, 10, 0, 8})); // wrapped around
}

TEST(ArrayFIFO, EmptyLengthsAndOtherModesRecordNothing) {
    resetRingWriteCounter();
    FloatOperator input(5.0f);
    for (int32_t length : {0, -3}) {
        for (int32_t mode : {0, 1}) {
            ArrayFIFO fifo;
            fifo.length.setValue(length);
            fifo.mode.setValue(mode);
            fifo.addInput(&input);
            EXPECT_EQ(elements(fifo), std::vector<float>()) << length << " " << mode;
        }
    }
    ArrayFIFO other;
    other.length.setValue(3);
    other.mode.setValue(2);
    other.addInput(&input);
    EXPECT_EQ(elements(other), std::vector<float>(3, 0.0f));
    // No ring write happened above: the next one still lands at position 1.
    ArrayFIFO ring;
    ring.length.setValue(3);
    ring.mode.setValue(1);
    ring.addInput(&input);
    EXPECT_EQ(elements(ring), (std::vector<float>{0, 5, 0}));
}

namespace {

// Three different slopes, so a sample tells which component it came from.
struct Line123 : SplineOperator {
    Vector3 getPoint(float t) override { return {t, 2 * t, 3 * t}; }
};

} // namespace

TEST(ArrayFromSpline, SamplesOneComponentOverAHalfOpenRange) {
    Line123 line;
    struct Case {
        int32_t component;
        std::vector<float> expected;
    } cases[] = {
        {0, {0, 0.25f, 0.5f, 0.75f}}, {1, {0, 0.5f, 1.0f, 1.5f}},
        {2, {0, 0.75f, 1.5f, 2.25f}}, {3, {0, 0, 0, 0}},
        {-1, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ArrayFromSpline op;
        op.component.setValue(c.component);
        op.start.setValue(0.0f);
        op.range.setValue(1.0f);
        op.count.setValue(4);
        op.addInput(&line);
        EXPECT_EQ(elements(op), c.expected) << c.component;
    }
    // A component changed to an invalid one clears what was sampled before.
    ArrayFromSpline op;
    op.component.setValue(1);
    op.count.setValue(2);
    op.addInput(&line);
    EXPECT_EQ(elements(op), (std::vector<float>{0, 1}));
    op.component.setValue(7);
    EXPECT_EQ(elements(op), (std::vector<float>{0, 0}));
    op.count.setValue(0);
    EXPECT_EQ(elements(op), std::vector<float>());
}

TEST(AudioWindow, ShortWindowsChangeNothing) {
    ArrayConstant receiver;
    receiver.count.setValue(4);
    ArrayFFT fft;
    fft.addInput(&receiver);
    // Has to come before the window is delivered: only the receiver's update sets its count to 4,
    // and it runs here through the FFT. It also leaves the FFT clean, so the checks below can tell
    // whether it was disturbed.
    elements(fft);
    const int32_t receiverVersion = receiver.getVersion(), fftVersion = fft.getVersion();
    std::vector<float> frames = {1, 1, 2, 2, 3, 3}; // three frames for a window of four
    EXPECT_FALSE(receiveAudioWindow(receiver, frames));
    EXPECT_EQ(receiver.getVersion(), receiverVersion);
    EXPECT_EQ(fft.getVersion(), fftVersion);
    EXPECT_FALSE(fft.isDirty());
    EXPECT_EQ(elements(receiver), std::vector<float>(4, 0.0f));
}

TEST(AudioWindow, SumsChannelsAndInvalidatesDependents) {
    ArrayConstant receiver;
    receiver.count.setValue(4);
    ArrayFFT fft;
    fft.addInput(&receiver);
    elements(fft);
    // Five frames: only the first four are used.
    std::vector<float> frames = {1, 0.5f, -2, 2, 0.25f, 0.25f, 3, -1, 9, 9};
    EXPECT_TRUE(receiveAudioWindow(receiver, frames));
    EXPECT_FALSE(receiver.isDirty()); // its own update would overwrite the samples
    EXPECT_TRUE(fft.isDirty());
    EXPECT_EQ(elements(receiver), (std::vector<float>{1.5f, 0, 0.5f, 2}));
    EXPECT_EQ(elements(fft).size(), 2u);
}

TEST(ArrayEval, PrintsOneValueALine) {
    ArrayConstant c;
    c.count.setValue(3);
    c.value.setValue(0.1f);
    char* buffer = nullptr;
    size_t size = 0;
    EvalRequest request;
    request.out = open_memstream(&buffer, &size);
    EXPECT_EQ(evalArray(c, request), EvalResult::Done);
    FloatOperator notAnArray;
    EXPECT_EQ(evalArray(notAnArray, request), EvalResult::NotMine);
    // The buffer and size of open_memstream are only valid after a flush or close, so the stream
    // is closed before they are read. The buffer then belongs to the caller and is freed below.
    std::fclose(request.out);
    EXPECT_EQ(std::string(buffer, size), "0.100000001\n0.100000001\n0.100000001\n");
    std::free(buffer);
}
