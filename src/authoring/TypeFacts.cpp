#include "authoring/TypeFacts.h"

#include <algorithm>
#include <map>

#include "authoring/TextEncoding.h"
#include "core/CompositeOperators.h"
#include "core/FloatAdapters.h"
#include "core/ValueOperators.h"
#include "scenefile/OperatorFactory.h"

namespace lantern {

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

// The current constant of one parameter operator; false when it is not the
// class the schema says, and the caller keeps the zero.
bool readDefault(Operator* op, ParamKind kind, ParamRecord& out) {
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
        return readComponents<VectorOperator<FloatOperator, float, 3, 5>>(op, out);
    case ParamKind::Vector3Int:
        return readComponents<Vector3IntOperator>(op, out);
    case ParamKind::Vector4Float:
        return readComponents<Vector4FloatOperator>(op, out);
    }
    return false;
}

TypeFacts learn(const OperatorType& type) {
    TypeFacts facts;
    for (const auto& p : type.params)
        facts.defaults.push_back(zeroConstant(p.kind));
    std::unique_ptr<Operator> op = constructOperator(type.id);
    if (!op) return facts;
    facts.constructible = true;
    int n = std::min<int>(op->parameterCount(), static_cast<int>(type.params.size()));
    for (int i = 0; i < n; ++i) {
        ParamRecord value = zeroConstant(type.params[i].kind);
        if (readDefault(op->parameter(i), type.params[i].kind, value)) facts.defaults[i] = std::move(value);
    }
    facts.floatValue = dynamic_cast<FloatOperator*>(op.get()) != nullptr;
    facts.stringValue = dynamic_cast<StringOperator*>(op.get()) != nullptr;
    if (auto* adapter = dynamic_cast<FloatAdapter*>(op.get()))
        facts.adapterComponents = adapter->componentCount();
    return facts;
}

} // namespace

ParamRecord zeroConstant(ParamKind kind) {
    ParamRecord p;
    if (kind == ParamKind::Color)
        p.words = {0};
    else if (kind != ParamKind::String)
        p.words.assign(static_cast<size_t>(componentCount(kind)), 0);
    return p;
}

const TypeFacts& typeFacts(const OperatorType& type) {
    static std::mutex mutex;
    static std::map<int32_t, TypeFacts> known;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = known.find(type.id);
    if (it == known.end()) it = known.emplace(type.id, learn(type)).first;
    return it->second;
}

} // namespace lantern
