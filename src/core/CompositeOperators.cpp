/*
 * Loads and connects operators whose value is spread over scalar component operators.
 * readParameters takes a mode byte and either sets the components from constants, hangs curves on
 * them, or notes the id of a source item. That id is resolved later by link, which joins each
 * component to the matching one of a float adapter. getComponents and setComponents move whole
 * values in and out of the same components.
 */
#include "core/CompositeOperators.h"

#include <string>
#include <type_traits>

#include "core/AnimationOperator.h"
#include "core/ByteReader.h"
#include "core/FloatAdapters.h"
#include "core/ItemTable.h"

namespace lantern {

BasicOperator::~BasicOperator() = default;

void BasicOperator::readParameters(ByteReader& reader) {
    switch (reader.readByte("parameter mode")) {
    case kConstant:
        readConstant(reader);
        break;
    case kAnimated: {
        // Room for four components, the largest count among the classes here; a wider composite
        // would need a larger array. Only the first componentCount() entries are passed on.
        std::array<Operator*, 4> targets{};
        for (int k = 0; k < componentCount(); ++k)
            targets[k] = componentOperator(k);
        animation_ = readAnimatedRecord(reader, std::span<Operator* const>(targets.data(), componentCount()));
        break;
    }
    case kConnected:
        // Only the id is kept here, since the item table first becomes available in link.
        sourceIndex_ = reader.readInt32("source item id");
        break;
    default:
        break;
    }
}

void BasicOperator::link(const ItemTable& items) {
    // -1 is the initial value and means no connection, so constant and animated operators leave
    // here.
    if (sourceIndex_ == -1) return;
    Operator* source = items.resolve(sourceIndex_, "connected parameter");
    // Both the class and the width must match: a Float2Adapter cannot drive a three-component
    // vector.
    auto* adapter = dynamic_cast<FloatAdapter*>(source);
    if (!adapter || adapter->componentCount() != componentCount())
        throw FormatError(ErrorCode::WrongSourceClass, FormatError::kNoOffset,
                          "connected parameter names item " + std::to_string(sourceIndex_) + " (type " +
                              std::to_string(source->typeId()) + "), expected a float adapter of " +
                              std::to_string(componentCount()) + " components");
    linkComponents(*adapter);
}

void BasicOperator::linkComponents(FloatAdapter& adapter) {
    // The input is the adapter's component, not the adapter itself, so each scalar reads a single
    // float.
    for (int k = 0; k < componentCount(); ++k)
        componentOperator(k)->addInput(adapter.component(k));
}

// --- ColorOperator ---

ColorOperator::ColorOperator(uint32_t packed) {
    // Parameters are added in channel order, which is what lets componentOperator(k) return
    // channel k. For 0xFF8040C0 the channels become red 192, green 64, blue 128 and alpha 255.
    for (int k = 0; k < 4; ++k)
        channels_[k] = &addParameter<IntOperator>(static_cast<int32_t>((packed >> (8 * k)) & 0xFF));
}

void ColorOperator::readConstant(ByteReader& reader) {
    setComponents(reader.readUint32("colour constant"));
}

std::array<uint8_t, 4> ColorOperator::getComponents() {
    std::array<uint8_t, 4> out;
    // The cast wraps rather than clamps: 256 becomes 0 and -1 becomes 255.
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<uint8_t>(channels_[k]->getValue());
    return out;
}

void ColorOperator::setComponents(uint32_t packed) {
    for (int k = 0; k < 4; ++k)
        channels_[k]->setValue(static_cast<int32_t>((packed >> (8 * k)) & 0xFF));
}

// --- VectorOperator ---

template <typename Scalar, typename Value, int N, int32_t TypeId>
VectorOperator<Scalar, Value, N, TypeId>::VectorOperator(std::array<Value, N> initial) {
    for (int k = 0; k < N; ++k)
        components_[k] = &addParameter<Scalar>(initial[k]);
}

template <typename Scalar, typename Value, int N, int32_t TypeId>
void VectorOperator<Scalar, Value, N, TypeId>::readConstant(ByteReader& reader) {
    // Values are gathered first and stored together, so a record that ends early throws before any
    // component has changed.
    std::array<Value, N> values;
    for (int k = 0; k < N; ++k) {
        if constexpr (std::is_same_v<Value, float>)
            values[k] = reader.readFloat("vector component");
        else
            values[k] = reader.readInt32("vector component");
    }
    setComponents(values);
}

template <typename Scalar, typename Value, int N, int32_t TypeId>
std::array<Value, N> VectorOperator<Scalar, Value, N, TypeId>::getComponents() {
    std::array<Value, N> out;
    for (int k = 0; k < N; ++k)
        out[k] = components_[k]->getValue();
    return out;
}

template <typename Scalar, typename Value, int N, int32_t TypeId>
void VectorOperator<Scalar, Value, N, TypeId>::setComponents(std::array<Value, N> values) {
    for (int k = 0; k < N; ++k)
        components_[k]->setValue(values[k]);
}

// The template's members are defined in this source file, so each combination used elsewhere needs
// an instantiation here and its matching extern declaration in the header.
template class VectorOperator<FloatOperator, float, 2, 3>;
template class VectorOperator<IntOperator, int32_t, 2, 4>;
template class VectorOperator<FloatOperator, float, 3, 5>;
template class VectorOperator<IntOperator, int32_t, 3, 6>;
template class VectorOperator<FloatOperator, float, 4, 7>;

} // namespace lantern
