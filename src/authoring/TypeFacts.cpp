/*
 * Works out what a type's parameters default to and what the type offers, once per type id, and
 * keeps the result for the life of the process. typeFacts() is the way in: on a type's first use
 * it calls learn(), which asks defaultConstant() for each parameter, and that fills in a record
 * shaped by zeroConstant().
 */
#include "authoring/TypeFacts.h"

#include <cassert>
#include <map>
#include <mutex>

#include "authoring/TextEncoding.h"

namespace lantern {

namespace {

uint32_t floatWord(const DefaultNumber& n) {
    // An int default of a float parameter is converted, not copied as bits: 1 becomes 0x3F800000.
    return floatToBits(n.isFloat ? n.floatValue : static_cast<float>(n.intValue));
}

uint32_t intWord(const DefaultNumber& n) {
    assert(!n.isFloat && "an int parameter's default is spelt as an int");
    return static_cast<uint32_t>(n.intValue);
}

TypeFacts learn(const OperatorType& type) {
    TypeFacts facts;
    for (const auto& p : type.params)
        facts.defaults.push_back(defaultConstant(p));
    facts.floatValue = type.offers == Offer::Float;
    facts.stringValue = type.offers == Offer::String;
    facts.adapterComponents = adapterComponents(type.offers);
    return facts;
}

} // namespace

ParamRecord zeroConstant(ParamKind kind) {
    ParamRecord p;
    // A colour has four components but is packed into one word; a string has no words, only text.
    if (kind == ParamKind::Color)
        p.words = {0};
    else if (kind != ParamKind::String)
        p.words.assign(static_cast<size_t>(componentCount(kind)), 0);
    return p;
}

ParamRecord defaultConstant(const ParamSpec& spec) {
    ParamRecord p = zeroConstant(spec.kind);
    const auto& n = spec.byDefault.numbers;
    if (spec.kind == ParamKind::String) {
        p.text = spec.byDefault.text;
        return p;
    }
    if (n.empty()) return p;
    assert(n.size() == static_cast<size_t>(componentCount(spec.kind)) && "one default number per component");
    switch (spec.kind) {
    case ParamKind::Color:
        p.words[0] = 0;
        // The first number goes to the low byte: 255, 128, 0, 255 packs to 0xFF0080FF.
        for (size_t k = 0; k < 4 && k < n.size(); ++k)
            p.words[0] |= (intWord(n[k]) & 0xFF) << (8 * k);
        break;
    case ParamKind::Int:
    case ParamKind::Vector2Int:
    case ParamKind::Vector3Int:
        for (size_t k = 0; k < p.words.size() && k < n.size(); ++k)
            p.words[k] = intWord(n[k]);
        break;
    default:
        for (size_t k = 0; k < p.words.size() && k < n.size(); ++k)
            p.words[k] = floatWord(n[k]);
    }
    return p;
}

const TypeFacts& typeFacts(const OperatorType& type) {
    static std::mutex mutex;
    static std::map<int32_t, TypeFacts> known;
    // Held through learn() too, so two threads cannot build the same entry at once. The reference
    // stays valid after the lock is released, since inserting into a std::map does not move its
    // entries.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = known.find(type.id);
    if (it == known.end()) it = known.emplace(type.id, learn(type)).first;
    return it->second;
}

} // namespace lantern
