#pragma once
// The array operators: a constant array (the usual receiver of the audio
// window), the magnitude spectrum of a window, a history of a float and
// the samples of one coordinate of a spline. Each sets its own count in
// its update, so their resize is a no-op.

#include "Operators/Array/ArrayOperator.h"
#include "core/ValueOperators.h"

namespace lantern {

// count elements, all equal to value.
class ArrayConstant : public ArrayOperator {
  public:
    static constexpr int32_t kTypeId = 75;
    IntOperator& count = addParameter<IntOperator>(kDefaultCount);
    FloatOperator& value = addParameter<FloatOperator>(0.0f);

    int32_t typeId() const override { return kTypeId; }
    void update() override;
    void resize() override {}
};

// The magnitudes of the first n/2 bins of the Hann-windowed spectrum of
// its one array input of n elements (bin 0 is the mean component; no
// normalisation). An input whose length is not a power of two leaves the
// output as it was.
class ArrayFFT : public ArrayOperator {
  public:
    static constexpr int32_t kTypeId = 74;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
    void resize() override {}

  private:
    FloatArray window_; // kept until the input length changes
};

// The recent history of its one float input, one sample per update.
// Mode 0 scrolls: the newest sample is the last element. Mode 1 writes
// into a ring at a position taken from a counter shared by all ring
// FIFOs. A length below 1 gives an empty array that records nothing.
class ArrayFIFO : public ArrayOperator {
  public:
    static constexpr int32_t kTypeId = 76;
    IntOperator& length = addParameter<IntOperator>(64);
    IntOperator& mode = addParameter<IntOperator>(0);

    int32_t typeId() const override { return kTypeId; }
    void update() override;
    void resize() override {}
};

// Starts the shared ring position over, as on a fresh start.
void resetRingWriteCounter();
// The shared ring position, read and put back by tools that rewind a demo.
uint32_t ringWriteCount();
void setRingWriteCount(uint32_t count);
// Gives back what the shared spectrum scratch grew to; it carries nothing
// from one spectrum to the next.
void resetSpectrumScratch();

// count samples of coordinate `component` (0 x, 1 y, 2 z) of its one
// spline input at start, start + range / count, ... (the end excluded).
// Another component gives count zeros.
class ArrayFromSpline : public ArrayOperator {
  public:
    static constexpr int32_t kTypeId = 114;
    IntOperator& component = addParameter<IntOperator>(0);
    FloatOperator& start = addParameter<FloatOperator>(0.0f);
    FloatOperator& range = addParameter<FloatOperator>(1.0f);
    IntOperator& count = addParameter<IntOperator>(kDefaultCount);

    int32_t typeId() const override { return kTypeId; }
    void update() override;
    void resize() override {}
};

} // namespace lantern
