#pragma once
// Keyframed animation curves: linear, hold and cubic Hermite segments whose
// tangents come from per-key tension, continuity and bias, four behaviours
// outside the key range, and a change filter that stops propagation when
// the value did not change.

#include <memory>
#include <span>
#include <vector>

#include "core/ValueOperators.h"

namespace lantern {

enum class InterpolationKind : uint8_t { Linear = 0, Smooth = 1, Hold = 2, SmoothFlat = 3 };

struct CurveKey {
    float time = 0, value = 0, tension = 0, continuity = 0, bias = 0;
    float inTangent = 0, outTangent = 0; // computed
    uint8_t inKind = 0;                  // kind of the segment that ends at this key
    uint8_t outKind = 0;                 // kind of the segment that starts here
};

// A curve as stored in the file: outside modes and keys.
struct CurveRecord {
    int32_t beforeMode = 0;
    int32_t afterMode = 0;
    std::vector<CurveKey> keys;
};

// Reads a curve record at the cursor. Rejects curves without keys, keys
// not in strictly increasing time, and outside modes other than 0..3: the
// evaluation relies on all three.
CurveRecord readCurveRecord(ByteReader& reader);
void writeCurveRecord(std::vector<uint8_t>& out, const CurveRecord& curve);

// Maps a time outside the key range into it, with a value offset.
class IOutsideCurveMapper_ {
  public:
    virtual ~IOutsideCurveMapper_() = default;
    virtual void map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const = 0;
};

class ConstantCurveMapper_ : public IOutsideCurveMapper_ {
  public:
    void map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const override;
};
class CycleCurveMapper_ : public IOutsideCurveMapper_ {
  public:
    void map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const override;
};
class CycleWithOffsetCurveMapper_ : public IOutsideCurveMapper_ {
  public:
    void map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const override;
};
class OscillateCurveMapper_ : public IOutsideCurveMapper_ {
  public:
    void map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const override;
};

// Outside modes 0..3; anything else is rejected by the reader.
std::unique_ptr<IOutsideCurveMapper_> makeOutsideMapper(int32_t mode);

class AnimationOperator : public FloatOperator {
  public:
    static constexpr int32_t kTypeId = 8;
    // Bytes of one key in a curve record: five floats and two kind bytes.
    static constexpr size_t kKeyBytes = 22;

    AnimationOperator();

    void update() override { clearDirty(); }
    // Re-evaluates at the time source's time and propagates only on change.
    void invalidate() override;
    int32_t typeId() const override { return kTypeId; }
    // The curve record. Rejects curves without keys, unsorted keys and
    // outside modes outside 0..3.
    void readParameters(ByteReader& reader) override;
    void link(const ItemTable&) override {}

    float evaluate(float x);

    // For building curves in code (tests, the writer's round trip).
    void setKeys(std::vector<CurveKey> keys, int32_t beforeMode, int32_t afterMode);
    const std::vector<CurveKey>& keys() const { return keys_; }
    int32_t beforeMode() const { return beforeMode_; }
    int32_t afterMode() const { return afterMode_; }

  private:
    void computeTangents();
    double segmentValue(size_t i, float x, bool& addOffset) const;

    int32_t beforeMode_ = 0;
    int32_t afterMode_ = 0;
    std::unique_ptr<IOutsideCurveMapper_> beforeMapper_;
    std::unique_ptr<IOutsideCurveMapper_> afterMapper_;
    std::vector<CurveKey> keys_;
    bool tangentsReady_ = false;
};

// Reads one curve record per target (the components of a composite, or a
// single scalar) and wires them to a fresh time source.
std::unique_ptr<CurveBinding> readAnimatedRecord(ByteReader& reader, std::span<Operator* const> targets);

} // namespace lantern
