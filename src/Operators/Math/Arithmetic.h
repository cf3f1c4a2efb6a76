#pragma once
// The arithmetic operators: sum, difference, product, quotient, remainder.
// Division and remainder by zero divide by 1 instead, so a wire that
// momentarily reads 0 never puts an infinity into the graph.

#include "Operators/Math/MathOperator.h"

namespace lantern {

// Sum of every float input; 0 without inputs.
class Add : public MathOperator {
  public:
    static constexpr int32_t kTypeId = 99;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

// in0 - in1 with exactly two inputs, else 0.
class Sub : public MathOperator {
  public:
    static constexpr int32_t kTypeId = 72;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

// Product of two or more inputs. With fewer it keeps its last value rather
// than copying a lone input.
class Multiply : public MathOperator {
  public:
    static constexpr int32_t kTypeId = 12;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

// in0 / in1 with exactly two inputs, else 0.
class Div : public MathOperator {
  public:
    static constexpr int32_t kTypeId = 110;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

// Remainder of in0 / in1 with the sign of in0, with exactly two inputs, else 0.
class Mod : public MathOperator {
  public:
    static constexpr int32_t kTypeId = 111;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
};

} // namespace lantern
