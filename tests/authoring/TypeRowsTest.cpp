// The authoring defaults and connection offers live in the type table's
// rows; these tests build every class through the factory and hold the
// rows to what the classes do.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Operators/Scene/SceneReplicate.h"
#include "Operators/Scene/SceneTransform.h"
#include "authoring/SceneCompiler.h"
#include "authoring/TextEncoding.h"
#include "authoring/TypeFacts.h"
#include "core/CompositeOperators.h"
#include "core/FloatAdapters.h"
#include "core/ValueOperators.h"
#include "loader/OperatorFactory.h"
#include "loader/SceneLoader.h"

using namespace lantern;

namespace {

template <typename Composite> bool readComponents(Operator* op, ParamRecord& out) {
    auto* composite = dynamic_cast<Composite*>(op);
    if (!composite) return false;
    out.words.clear();
    for (auto v : composite->getComponents()) {
        if constexpr (std::is_same_v<decltype(v), float>)
            out.words.push_back(floatToBits(v));
        else
            out.words.push_back(static_cast<uint32_t>(v));
    }
    return true;
}

// The value a freshly built parameter operator holds, as a constant record;
// false when the operator is not of the kind's class.
bool classValue(Operator* op, ParamKind kind, ParamRecord& out) {
    switch (kind) {
    case ParamKind::Float:
        if (auto* f = dynamic_cast<FloatOperator*>(op)) return out.words = {floatToBits(f->getValue())}, true;
        return false;
    case ParamKind::Int:
        if (auto* i = dynamic_cast<IntOperator*>(op))
            return out.words = {static_cast<uint32_t>(i->getValue())}, true;
        return false;
    case ParamKind::String:
        if (auto* s = dynamic_cast<StringOperator*>(op)) return out.text = s->getValue().str(), true;
        return false;
    case ParamKind::Color:
        if (auto* c = dynamic_cast<ColorOperator*>(op)) {
            auto rgba = c->getComponents();
            out.words = {uint32_t(rgba[0]) | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]) << 16 |
                         uint32_t(rgba[3]) << 24};
            return true;
        }
        return false;
    case ParamKind::Vector2Float:
        return readComponents<Vector2FloatOperator>(op, out);
    case ParamKind::Vector2Int:
        return readComponents<Vector2IntOperator>(op, out);
    case ParamKind::Vector3Float:
        return readComponents<Vector3FloatOperator>(op, out);
    case ParamKind::Vector3Int:
        return readComponents<Vector3IntOperator>(op, out);
    case ParamKind::Vector4Float:
        return readComponents<Vector4FloatOperator>(op, out);
    }
    return false;
}

bool sameConstant(const ParamRecord& a, const ParamRecord& b) {
    return a.words == b.words && a.text == b.text;
}

using Key = std::pair<std::string, std::string>; // type, parameter

// Where the text's default differs from the class on purpose. The class
// leaves these at 0, as a file that sets nothing gets; a text that leaves
// them out would otherwise draw nothing (a zero scale, zoom, field of view,
// aspect or depth range) or a flat white light (a zero attenuation divides
// by 0).
const std::map<Key, ParamRecord>& textOnlyDefaults() {
    static const std::map<Key, ParamRecord> table = {
        {{"SceneTransform", "scale"}, ParamRecord::constantFloats({1, 1, 1})},
        {{"SceneTransformUV", "scale"}, ParamRecord::constantFloats({1, 1, 1})},
        {{"SceneMultiply", "scaleStep"}, ParamRecord::constantFloats({1, 1, 1})},
        {{"Camera", "fieldOfView"}, ParamRecord::constantFloats({60})},
        {{"Camera", "zoom"}, ParamRecord::constantFloats({1, 1})},
        {{"Camera", "aspectRatio"}, ParamRecord::constantFloats({1.7777778f})},
        {{"Camera", "near"}, ParamRecord::constantFloats({0.1f})},
        {{"Camera", "far"}, ParamRecord::constantFloats({100})},
        {{"PointLight", "attenuation"}, ParamRecord::constantFloats({1, 0, 0})},
        {{"SceneSpotLight", "attenuation"}, ParamRecord::constantFloats({1, 0, 0})},
    };
    return table;
}

} // namespace

// Every row default is what the class starts with, except the listed ones,
// where the class holds zero and the row the listed value.
TEST(TypeRows, DefaultsAgreeWithTheClasses) {
    std::set<Key> exceptionsSeen;
    for (const OperatorType& type : operatorTypes()) {
        if (type.parameterOnly) continue;
        auto op = constructOperator(type.id);
        ASSERT_TRUE(op) << type.name;
        const auto& defaults = typeFacts(type).defaults;
        ASSERT_EQ(defaults.size(), type.params.size()) << type.name;
        if (type.family == Family::Value) {
            // FloatOperator and StringOperator: the record is their own value.
            ParamRecord value;
            ASSERT_TRUE(classValue(op.get(), type.params[0].kind, value)) << type.name;
            EXPECT_TRUE(sameConstant(value, defaults[0])) << type.name;
            continue;
        }
        ASSERT_EQ(op->parameterCount(), static_cast<int>(type.params.size())) << type.name;
        for (size_t i = 0; i < type.params.size(); ++i) {
            const ParamSpec& spec = type.params[i];
            ParamRecord value;
            ASSERT_TRUE(classValue(op->parameter(static_cast<int>(i)), spec.kind, value))
                << type.name << "." << spec.name;
            auto it = textOnlyDefaults().find({type.name, spec.name});
            if (it == textOnlyDefaults().end()) {
                EXPECT_TRUE(sameConstant(value, defaults[i])) << type.name << "." << spec.name;
                continue;
            }
            exceptionsSeen.insert(it->first);
            EXPECT_TRUE(sameConstant(value, zeroConstant(spec.kind))) << type.name << "." << spec.name;
            EXPECT_TRUE(sameConstant(defaults[i], it->second)) << type.name << "." << spec.name;
        }
    }
    EXPECT_EQ(exceptionsSeen.size(), textOnlyDefaults().size());
}

// What a row offers to a connection is what the class is.
TEST(TypeRows, OffersAgreeWithTheClasses) {
    int floats = 0, strings = 0, adapters = 0;
    for (const OperatorType& type : operatorTypes()) {
        if (type.parameterOnly) continue;
        auto op = constructOperator(type.id);
        ASSERT_TRUE(op) << type.name;
        const TypeFacts& facts = typeFacts(type);
        const bool isFloat = dynamic_cast<FloatOperator*>(op.get()) != nullptr;
        const bool isString = dynamic_cast<StringOperator*>(op.get()) != nullptr;
        auto* adapter = dynamic_cast<FloatAdapter*>(op.get());
        EXPECT_EQ(facts.floatValue, isFloat) << type.name;
        EXPECT_EQ(facts.stringValue, isString) << type.name;
        EXPECT_EQ(facts.adapterComponents, adapter ? adapter->componentCount() : 0) << type.name;
        floats += isFloat, strings += isString, adapters += adapter != nullptr;
    }
    // Value, time, control and math operators; the string ones; three adapters.
    EXPECT_EQ(floats, 19);
    EXPECT_EQ(strings, 5);
    EXPECT_EQ(adapters, 3);
}

// The row's numbers become the constant record of the kind: ints as ints,
// floats as float bits, a colour as its four bytes, a text as it stands.
TEST(TypeRows, DefaultConstantsEncodeEachKind) {
    struct Case {
        ParamSpec spec;
        ParamRecord expected;
    };
    const Case cases[] = {
        {{"f", ParamKind::Float, {0.5f}}, ParamRecord::constantFloats({0.5f})},
        {{"f", ParamKind::Float, {3}}, ParamRecord::constantFloats({3})},
        {{"i", ParamKind::Int, {-7}}, ParamRecord::constantInts({-7})},
        {{"v", ParamKind::Vector3Int, {2, 2, 2}}, ParamRecord::constantInts({2, 2, 2})},
        {{"v", ParamKind::Vector4Float, {1, 0.25f, 0, -1}}, ParamRecord::constantFloats({1, 0.25f, 0, -1})},
        {{"c", ParamKind::Color, {0x10, 0x40, 0xFF, 0x80}}, ParamRecord::constantColor(0x80FF4010u)},
        {{"s", ParamKind::String, "%f"}, ParamRecord::constantText("%f")},
        {{"z", ParamKind::Vector2Float}, ParamRecord::constantFloats({0, 0})},
        {{"z", ParamKind::Color}, ParamRecord::constantColor(0)},
        {{"z", ParamKind::String}, ParamRecord::constantText("")},
    };
    for (const Case& c : cases) {
        ParamRecord got = defaultConstant(c.spec);
        EXPECT_EQ(got.mode, c.expected.mode) << paramKindName(c.spec.kind);
        EXPECT_TRUE(sameConstant(got, c.expected)) << paramKindName(c.spec.kind);
    }
}

// A file whose scale record carries no value (a mode byte of 3 or more)
// leaves the scale at 0, as every such record does; a text that leaves the
// key out gets 1.
TEST(TypeRows, AScaleRecordWithoutAValueLeavesZeroAndALeftOutKeyGetsOne) {
    const CompiledScene compiled = compileScene(R"(operators:
  - {type: SceneTransform, name: rawTransform, scale: {rawMode: 3}}
  - {type: SceneTransformUV, name: rawUv, scale: {rawMode: 200}}
  - {type: SceneMultiply, name: rawMultiply, scaleStep: {rawMode: 3}}
  - {type: SceneTransform, name: textTransform}
  - {type: SceneTransformUV, name: textUv}
  - {type: SceneMultiply, name: textMultiply}
)",
                                                CompileOptions{});
    LoadOptions options;
    options.precompute = false;
    auto demo = loadInflatedDemo(compiled.inflated(), options);
    ASSERT_TRUE(demo);
    auto item = [&](const char* name) { return demo->item(compiled.mainItems.at(name)); };
    auto scaleOf = [&](const char* name) -> Vector3 {
        Operator* op = item(name);
        if (auto* t = dynamic_cast<SceneTransform*>(op)) return t->scale.getVector();
        if (auto* uv = dynamic_cast<SceneTransformUV*>(op)) return uv->scale.getVector();
        if (auto* m = dynamic_cast<SceneMultiply*>(op)) return m->scaleStep.getVector();
        ADD_FAILURE() << name << " is not a transform";
        return {};
    };
    for (const char* name : {"rawTransform", "rawUv", "rawMultiply"})
        EXPECT_EQ(scaleOf(name), (Vector3{0, 0, 0})) << name;
    for (const char* name : {"textTransform", "textUv", "textMultiply"})
        EXPECT_EQ(scaleOf(name), (Vector3{1, 1, 1})) << name;
}
