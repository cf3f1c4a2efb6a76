/*
 * Implements settings that hold a constant, follow a curve or copy another operator.
 * readParameters() handles the mode byte and, for a connection, stores only the source's item id;
 * link() later turns that id into an input. From then on a change at the source marks this
 * operator dirty through its dependents, and the next getValue() pulls the new value and caches it
 * until the next change.
 */
#include "core/ValueOperators.h"

#include <string>

#include "core/AnimationOperator.h"
#include "core/ByteReader.h"
#include "core/ItemTable.h"
#include "math/Scalar.h"

namespace lantern {

// The check is a dynamic_cast and not a comparison of type ids, so derived classes pass: a
// GlobalTime (24) is accepted where a FloatOperator (14) is expected.
template <typename T> T* resolveSourceAs(const ItemTable& items, int32_t id, const char* expected) {
    Operator* source = items.resolve(id, "connected parameter");
    T* typed = dynamic_cast<T*>(source);
    if (!typed)
        throw FormatError(ErrorCode::WrongSourceClass, FormatError::kNoOffset,
                          "connected parameter names item " + std::to_string(id) + " (type " +
                              std::to_string(source->typeId()) + "), expected " + expected);
    return typed;
}

// The template's body is visible only in this source file, so a further source class needs its own
// instantiation here or its callers fail to link.
template FloatOperator* resolveSourceAs<FloatOperator>(const ItemTable&, int32_t, const char*);
template StringOperator* resolveSourceAs<StringOperator>(const ItemTable&, int32_t, const char*);

// --- FloatOperator ---

FloatOperator::~FloatOperator() = default;

void FloatOperator::update() {
    if (!dirty) return;
    if (inputs.size() == 1)
        if (auto* source = inputAs<FloatOperator>(0)) value = source->getValue();
    clearDirty();
}

void FloatOperator::readParameters(ByteReader& reader) {
    switch (reader.readByte("parameter mode")) {
    case kConstant:
        setValue(reader.readFloat("float constant"));
        break;
    case kAnimated: {
        Operator* self = this;
        // The span covers a local variable and is valid only during this call; the operator
        // pointer in it stays usable afterwards.
        animation_ = readAnimatedRecord(reader, std::span<Operator* const>(&self, 1));
        break;
    }
    case kConnected:
        sourceIndex_ = reader.readInt32("source item id");
        break;
    default:
        break; // unknown modes keep the default
    }
}

// Call once per operator: a second call would append a second input, and update() copies a source
// only when there is exactly one. An index of -1 means not connected.
void FloatOperator::link(const ItemTable& items) {
    if (sourceIndex_ == -1) return;
    addInput(resolveSourceAs<FloatOperator>(items, sourceIndex_, "a float operator"));
}

float FloatOperator::getValue() {
    update();
    return value;
}

// With a float source connected, a value set here lasts only until the next getValue(), which
// finds the operator dirty and copies the source again.
void FloatOperator::setValue(float v) {
    value = v;
    invalidate();
}

// --- IntOperator ---

IntOperator::~IntOperator() = default;

void IntOperator::update() {
    if (!dirty) return;
    // The source has to be a float operator, even for an int setting: 2.5 arrives as 3 and -2.5 as
    // -3.
    if (inputs.size() == 1)
        if (auto* source = inputAs<FloatOperator>(0)) value = nearestInt(source->getValue());
    clearDirty();
}

void IntOperator::readParameters(ByteReader& reader) {
    switch (reader.readByte("parameter mode")) {
    case kConstant:
        setValue(reader.readInt32("int constant"));
        break;
    case kAnimated: {
        Operator* self = this;
        animation_ = readAnimatedRecord(reader, std::span<Operator* const>(&self, 1));
        break;
    }
    case kConnected:
        sourceIndex_ = reader.readInt32("source item id");
        break;
    default:
        break;
    }
}

void IntOperator::link(const ItemTable& items) {
    if (sourceIndex_ == -1) return;
    addInput(resolveSourceAs<FloatOperator>(items, sourceIndex_, "a float operator"));
}

int32_t IntOperator::getValue() {
    update();
    return value;
}

void IntOperator::setValue(int32_t v) {
    value = v;
    invalidate();
}

// --- StringOperator ---

void StringOperator::update() {
    if (!dirty) return;
    if (inputs.size() == 1)
        if (auto* source = inputAs<StringOperator>(0)) value = source->getValue();
    clearDirty();
}

void StringOperator::readParameters(ByteReader& reader) {
    switch (reader.readByte("parameter mode")) {
    case kConstant:
        setValue(SimpleString(reader.readCString("string constant")));
        break;
    case kConnected:
        sourceIndex_ = reader.readInt32("source item id");
        break;
    default:
        break; // an animated string reads nothing more
    }
}

void StringOperator::link(const ItemTable& items) {
    if (sourceIndex_ == -1) return;
    addInput(resolveSourceAs<StringOperator>(items, sourceIndex_, "a string operator"));
}

// Returns a reference to the cached member, so a later setValue() or update() changes what the
// caller sees.
const SimpleString& StringOperator::getValue() {
    update();
    return value;
}

void StringOperator::setValue(const SimpleString& v) {
    value = v;
    invalidate();
}

} // namespace lantern
