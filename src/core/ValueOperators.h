#pragma once
// The scalar value operators. Every operator setting is one of these (or a
// composite of them): a constant, an animation curve, or a connection to
// another operator, chosen by the record's mode byte.

#include <memory>

#include "core/CurveBinding.h"
#include "core/Operator.h"
#include "math/SimpleString.h"

namespace lantern {

// Mode bytes of a parameter record.
enum ParameterMode : uint8_t { kConstant = 0, kAnimated = 1, kConnected = 2 };

class FloatOperator : public Operator {
  public:
    explicit FloatOperator(float initial = 0.0f) : value(initial) {}
    ~FloatOperator() override;

    void update() override;
    static constexpr int32_t kTypeId = 14;
    int32_t typeId() const override { return kTypeId; }
    void readParameters(ByteReader& reader) override;
    void link(const ItemTable& items) override;
    virtual float getValue();
    virtual void setValue(float v);

    int32_t sourceIndex() const { return sourceIndex_; }

  protected:
    float value;
    int32_t sourceIndex_ = -1;
    std::unique_ptr<CurveBinding> animation_;
};

class IntOperator : public Operator {
  public:
    explicit IntOperator(int32_t initial = 0) : value(initial) {}
    ~IntOperator() override;

    // A float source is rounded half away from zero.
    void update() override;
    static constexpr int32_t kTypeId = 2;
    int32_t typeId() const override { return kTypeId; }
    void readParameters(ByteReader& reader) override;
    void link(const ItemTable& items) override;
    virtual int32_t getValue();
    virtual void setValue(int32_t v);

    int32_t sourceIndex() const { return sourceIndex_; }

  protected:
    int32_t value;
    int32_t sourceIndex_ = -1;
    std::unique_ptr<CurveBinding> animation_;
};

class StringOperator : public Operator {
  public:
    // Starts as the empty string, not none.
    explicit StringOperator(const SimpleString& initial = SimpleString("")) : value(initial) {}

    void update() override;
    static constexpr int32_t kTypeId = 104;
    int32_t typeId() const override { return kTypeId; }
    void readParameters(ByteReader& reader) override;
    void link(const ItemTable& items) override;
    virtual const SimpleString& getValue();
    virtual void setValue(const SimpleString& v);

    int32_t sourceIndex() const { return sourceIndex_; }

  protected:
    SimpleString value;
    int32_t sourceIndex_ = -1;
};

// Resolves a connected parameter's source and checks its class; throws
// FormatError (WrongSourceClass) naming the expected kind.
template <typename T> T* resolveSourceAs(const ItemTable& items, int32_t id, const char* expected);

} // namespace lantern
