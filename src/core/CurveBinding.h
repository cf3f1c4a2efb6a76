#pragma once
// What an animated parameter record creates: one time source shared by the
// curves of all components, registered with the demo context as a local
// time receiver for as long as the binding lives.

#include <memory>
#include <vector>

namespace lantern {

class Operator;
class FloatOperator;
class AnimationOperator;

class CurveBinding {
  public:
    CurveBinding();
    ~CurveBinding();
    CurveBinding(const CurveBinding&) = delete;
    CurveBinding& operator=(const CurveBinding&) = delete;

    FloatOperator& timeSource() { return *timeSource_; }
    const std::vector<std::unique_ptr<AnimationOperator>>& curves() const { return curves_; }
    // Wires a new curve between the time source and target.
    AnimationOperator& addCurve(Operator& target);

  private:
    std::unique_ptr<FloatOperator> timeSource_;
    std::vector<std::unique_ptr<AnimationOperator>> curves_;
};

} // namespace lantern
