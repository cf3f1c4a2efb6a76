#pragma once
// Composite value operators: one scalar value operator per component, owned
// as the composite's parameters. Their value lives in the components; a
// connection links each component to the matching component of a float
// adapter.

#include <array>

#include "core/ValueOperators.h"
#include "math/Vector.h"

namespace lantern {

class FloatAdapter;

class BasicOperator : public Operator {
  public:
    ~BasicOperator() override;
    void readParameters(ByteReader& reader) override;
    void link(const ItemTable& items) override;
    virtual void readConstant(ByteReader& reader) = 0;

    int32_t sourceIndex() const { return sourceIndex_; }
    // The component operators, in component order.
    Operator* componentOperator(int k) const { return parameter(k); }
    int componentCount() const { return parameterCount(); }

  protected:
    // Links component k to the adapter's component k.
    virtual void linkComponents(FloatAdapter& adapter);

    int32_t sourceIndex_ = -1;
    std::unique_ptr<CurveBinding> animation_;
};

// Four IntOperator channels: red, green, blue, alpha (0..255 in use).
class ColorOperator : public BasicOperator {
  public:
    // packed: byte 0 (least significant) is red.
    explicit ColorOperator(uint32_t packed = 0);
    static constexpr int32_t kTypeId = 1;
    int32_t typeId() const override { return kTypeId; }
    void readConstant(ByteReader& reader) override;
    // Channel k is component k's value truncated to 8 bits.
    std::array<uint8_t, 4> getComponents();
    void setComponents(uint32_t packed);
    IntOperator& channel(int k) { return *channels_[k]; }

  private:
    std::array<IntOperator*, 4> channels_;
};

template <typename Scalar, typename Value, int N, int32_t TypeId>
class VectorOperator : public BasicOperator {
  public:
    explicit VectorOperator(std::array<Value, N> initial = {});
    static constexpr int32_t kTypeId = TypeId;
    int32_t typeId() const override { return kTypeId; }
    void readConstant(ByteReader& reader) override;
    std::array<Value, N> getComponents();
    void setComponents(std::array<Value, N> values);
    Scalar& component(int k) { return *components_[k]; }

  private:
    std::array<Scalar*, N> components_;
};

using Vector2FloatOperator = VectorOperator<FloatOperator, float, 2, 3>;
using Vector2IntOperator = VectorOperator<IntOperator, int32_t, 2, 4>;
using Vector3IntOperator = VectorOperator<IntOperator, int32_t, 3, 6>;
using Vector4FloatOperator = VectorOperator<FloatOperator, float, 4, 7>;

class Vector3FloatOperator : public VectorOperator<FloatOperator, float, 3, 5> {
  public:
    using VectorOperator::VectorOperator;
    Vector3 getVector() {
        auto c = getComponents();
        return {c[0], c[1], c[2]};
    }
};

extern template class VectorOperator<FloatOperator, float, 2, 3>;
extern template class VectorOperator<IntOperator, int32_t, 2, 4>;
extern template class VectorOperator<FloatOperator, float, 3, 5>;
extern template class VectorOperator<IntOperator, int32_t, 3, 6>;
extern template class VectorOperator<FloatOperator, float, 4, 7>;

} // namespace lantern
