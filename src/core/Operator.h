#pragma once
// Operator: a node of the demo's graph. Changes are pushed downstream at
// once (invalidate); outputs are recomputed lazily when a consumer pulls
// them while dirty (update). Version stamps let caching operators see
// whether an input changed since they last looked.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Assert.h"
#include "math/GrowArray.h"

namespace lantern {

class ByteReader;
class ItemTable;

class Operator {
  public:
    Operator() = default;
    Operator(const Operator&) = delete;
    Operator& operator=(const Operator&) = delete;

    // The virtual operations, in their fixed order.
    virtual ~Operator();
    virtual void update() {}
    virtual bool isDirty() const { return dirty; }
    virtual bool isRenderable() const { return false; }
    // Bumps the version, marks dirty and walks every dependent again, even
    // when already dirty: a node reached along two paths counts twice.
    virtual void invalidate();
    virtual void clearDirty() { dirty = false; }
    // The file's type id; 0 for classes that have none.
    virtual int32_t typeId() const { return 0; }
    virtual void readParameters(ByteReader& reader);
    virtual void link(const ItemTable& items);
    // Registers this operator with every parameter that does not list it
    // yet; addParameter already does, so calling it again changes nothing.
    virtual void registerAsDependent();
    virtual void deleteParameters();

    int32_t getVersion() const { return version; }

    int parameterCount() const { return static_cast<int>(parameters_.size()); }
    Operator* parameter(int i) const {
        LANTERN_ASSERT(i >= 0 && i < parameterCount(), "parameter index past the parameters");
        return parameters_[i].get();
    }

    // Wiring: appends (or inserts) source as an input and this as its dependent.
    void addInput(Operator* source);
    void insertInput(Operator* source, int32_t position);

    // Input i as a T, or nullptr when absent or of another class. Operators
    // use it so that a file wiring the wrong kind of input is ignored, not fatal.
    template <typename T> T* inputAs(int32_t i) const {
        return i >= 0 && i < inputs.size() ? dynamic_cast<T*>(inputs[i]) : nullptr;
    }

    GrowArray<Operator*> inputs;
    GrowArray<Operator*> dependents;

  protected:
    // Creates an owned parameter operator in the next slot and registers
    // this operator as its dependent, once. Concrete classes declare their
    // parameters as members initialised with this, in file order.
    template <typename T, typename... Args> T& addParameter(Args&&... args) {
        auto p = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *p;
        ref.dependents.append(this);
        parameters_.push_back(std::move(p));
        return ref;
    }

    bool dirty = true;
    int32_t version = 1;

  private:
    std::vector<std::unique_ptr<Operator>> parameters_;
};

} // namespace lantern
