#pragma once
// Float adapters let a vector or colour parameter be driven component by
// component from separate float operators: component k of the adapter
// reads the adapter's input k (0 when there is none).

#include <array>
#include <memory>

#include "core/ValueOperators.h"

namespace lantern {

class FloatAdapter;

class AdapterComponent : public FloatOperator {
  public:
    AdapterComponent(FloatAdapter& owner, int index) : owner_(owner), index_(index) {}
    // Not cached: always the owner's current input.
    float getValue() override;
    int index() const { return index_; }

  private:
    FloatAdapter& owner_;
    int index_;
};

class FloatAdapter : public Operator {
  public:
    void update() override;
    // The components carry the dependents, so they are told too.
    void invalidate() override;
    void readParameters(ByteReader&) override {}
    void link(const ItemTable&) override {}

    virtual int componentCount() const = 0;
    virtual AdapterComponent* component(int k) = 0;
};

template <int N, int32_t TypeId> class FloatNAdapter : public FloatAdapter {
  public:
    FloatNAdapter() {
        for (int k = 0; k < N; ++k)
            components_[k] = std::make_unique<AdapterComponent>(*this, k);
    }
    static constexpr int32_t kTypeId = TypeId;
    int32_t typeId() const override { return kTypeId; }
    int componentCount() const override { return N; }
    AdapterComponent* component(int k) override { return components_[k].get(); }

  private:
    std::array<std::unique_ptr<AdapterComponent>, N> components_;
};

using Float2Adapter = FloatNAdapter<2, 10>;
using Float3Adapter = FloatNAdapter<3, 22>;
using Float4Adapter = FloatNAdapter<4, 71>;

} // namespace lantern
