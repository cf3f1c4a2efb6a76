// Scene text to records. The text is read in two passes per file: the
// first walks the operator trees, gives every operator its item id (file
// order, depth first) and learns the names; the second reads parameters,
// which may name operators defined further down. Then connections, the
// timeline and the settings binding, and last the cycle check.
//
// Index: YAML helpers and errors; values (numbers, colours, curves,
// references); operators; sections; timeline and settings; cycles.

#include "authoring/SceneCompiler.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include <yaml-cpp/yaml.h>

#include "authoring/AssetFiles.h"
#include "authoring/AuthoringError.h"
#include "authoring/ObjMesh.h"
#include "authoring/TextEncoding.h"
#include "authoring/TypeFacts.h"
#include "authoring/Vocabulary.h"
#include "core/ValueOperators.h"

namespace lantern {

namespace {

namespace voc = vocabulary;

struct Entry {
    YAML::Node key;
    YAML::Node value;
    std::string name;
};

// An edge of the dependency graph: `from` feeds `to`.
struct Edge {
    int32_t to;
    bool tree; // a child feeding its parent: cannot close a cycle alone
    YAML::Mark mark;
    std::string what;
};

struct PendingOperator {
    YAML::Node node;
    const OperatorType* type = nullptr;
    std::string name;
    std::vector<int32_t> children; // item ids
    bool hasChildList = false;     // a `children` list is given
    YAML::Node childList;
    int32_t childrenFollow = 0;    // or how many entries after this one are its children
    YAML::Node followNode;
    int32_t emptyChildCount = 0;
    OperatorRecord record; // without children until assembled
};

struct Section {
    const char* title; // "main" or "loading"
    std::vector<PendingOperator> ops; // index = item id - 1
    std::vector<int32_t> roots;
    int32_t emptyRootCount = 0;
    std::map<std::string, int32_t> names;
    std::vector<std::vector<Edge>> edges; // by item id - 1
    SectionRecord record;
};

int editDistance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            int above = row[j];
            bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// " (did you mean 'x'?)" for a near miss, else "".
std::string suggestion(std::string_view word, const std::vector<std::string>& candidates) {
    std::string best;
    int bestDistance = 3; // more edits than this is a different word
    for (const auto& c : candidates) {
        int d = editDistance(word, c);
        if (d < bestDistance) bestDistance = d, best = c;
    }
    return best.empty() ? "" : " (did you mean '" + best + "'?)";
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
    return out.empty() ? "(none)" : out;
}

const char* nodeKind(const YAML::Node& node) {
    switch (node.Type()) {
    case YAML::NodeType::Map: return "a map";
    case YAML::NodeType::Sequence: return "a list";
    case YAML::NodeType::Scalar: return "a scalar";
    case YAML::NodeType::Null: return "nothing";
    default: return "an undefined value";
    }
}

std::string found(const YAML::Node& node) {
    if (node.IsScalar()) return "'" + node.Scalar() + "'";
    return std::string(nodeKind(node));
}

class Compiler {
public:
    explicit Compiler(const CompileOptions& options) : options_(options) {}

    CompiledScene run(std::string_view text) {
        YAML::Node root;
        try {
            root = YAML::Load(std::string(text));
        } catch (const YAML::Exception& e) {
            throw AuthoringError(options_.sourceName, e.mark.line + 1, e.mark.column + 1, e.msg);
        }
        if (!root.IsMap()) fail(root, "expected a scene: a map with 'operators' and the other sections, found " + found(root));
        return compileRoot(root);
    }

private:
    // --- YAML helpers and errors ---

    [[noreturn]] void failAt(const YAML::Mark& mark, const std::string& message) const {
        bool known = !mark.is_null();
        throw AuthoringError(options_.sourceName, known ? mark.line + 1 : 0, known ? mark.column + 1 : 0, message);
    }
    [[noreturn]] void fail(const YAML::Node& node, const std::string& message) const { failAt(node.Mark(), message); }

    // Entries of a map, checked for duplicate and unknown keys.
    std::vector<Entry> entries(const YAML::Node& map, const std::string& what,
                               const std::vector<std::string>& allowed = {}) const {
        if (!map.IsMap()) fail(map, "expected " + what + " as a map, found " + found(map));
        std::vector<Entry> out;
        std::set<std::string> seen;
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!it->first.IsScalar()) fail(it->first, "expected a key word in " + what + ", found " + found(it->first));
            std::string name = it->first.Scalar();
            if (!seen.insert(name).second) fail(it->first, "'" + name + "' is given twice in " + what);
            if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), name) == allowed.end())
                fail(it->first, "unknown key '" + name + "' in " + what + suggestion(name, allowed) +
                                    "; expected one of: " + joined(allowed));
            out.push_back({it->first, it->second, name});
        }
        return out;
    }

    static const Entry* lookup(const std::vector<Entry>& entries, std::string_view name) {
        for (const auto& e : entries)
            if (e.name == name) return &e;
        return nullptr;
    }

    const YAML::Node& required(const std::vector<Entry>& entries, const YAML::Node& map, std::string_view name,
                               const std::string& what) const {
        const Entry* e = lookup(entries, name);
        if (!e) fail(map, what + " needs '" + std::string(name) + "'");
        return e->value;
    }

    // A key left empty (`connections:`) counts as an empty list.
    void expectList(const YAML::Node& node, const std::string& what) const {
        if (!node.IsSequence() && !node.IsNull()) fail(node, "expected " + what + " as a list, found " + found(node));
    }

    // --- values ---

    float floatValue(const YAML::Node& node, const std::string& what) const {
        if (node.IsMap()) {
            auto e = entries(node, what + " written as bits", {"bits"});
            const YAML::Node& bits = required(e, node, "bits", what);
            auto v = bits.IsScalar() ? parseUint32(bits.Scalar()) : std::nullopt;
            if (!v) fail(bits, "expected the float's 32 bits as a hex number like 0x7fc00001, found " + found(bits));
            return bitsToFloat(*v);
        }
        auto v = node.IsScalar() ? parseFloat(node.Scalar()) : std::nullopt;
        if (!v) fail(node, "expected a number for " + what + ", found " + found(node));
        return *v;
    }

    int32_t intValue(const YAML::Node& node, const std::string& what) const {
        auto v = node.IsScalar() ? parseInt32(node.Scalar()) : std::nullopt;
        if (!v) fail(node, "expected a whole number (int32) for " + what + ", found " + found(node));
        return *v;
    }

    uint32_t colorValue(const YAML::Node& node, const std::string& what) const {
        if (node.IsScalar() && !node.Scalar().empty() && node.Scalar()[0] == '#') {
            std::string hex = node.Scalar().substr(1);
            auto v = (hex.size() == 6 || hex.size() == 8) && hex.find_first_not_of("0123456789abcdefABCDEF") ==
                                                                   std::string::npos
                         ? parseUint32("0x" + hex)
                         : std::nullopt;
            if (!v) fail(node, "expected a colour as \"#rrggbb\" or \"#rrggbbaa\" for " + what + ", found " + found(node));
            uint32_t rgba = hex.size() == 6 ? (*v << 8 | 0xFF) : *v;
            // Text order is r, g, b, a; the record's byte 0 is red.
            return (rgba >> 24) | ((rgba >> 16) & 0xFF) << 8 | ((rgba >> 8) & 0xFF) << 16 | (rgba & 0xFF) << 24;
        }
        if (!node.IsSequence() || node.size() != 4)
            fail(node, "expected a colour as [r, g, b, a] (0..255) or \"#rrggbbaa\" for " + what + ", found " +
                           found(node) + (node.IsSequence() ? " of " + std::to_string(node.size()) : ""));
        uint32_t packed = 0;
        for (size_t k = 0; k < 4; ++k) {
            int32_t c = intValue(node[k], what);
            if (c < 0 || c > 255) fail(node[k], "expected a colour channel 0..255, found " + std::to_string(c));
            packed |= uint32_t(c) << (8 * k);
        }
        return packed;
    }

    std::string textValue(const YAML::Node& node, const std::string& what) const {
        std::string text;
        if (node.IsNull()) return text;
        if (node.IsMap()) {
            auto e = entries(node, what + " written as base64", {"base64"});
            auto bytes = base64Bytes(required(e, node, "base64", what), what);
            text.assign(bytes.begin(), bytes.end());
        } else if (node.IsScalar()) {
            text = node.Scalar();
        } else {
            fail(node, "expected text for " + what + ", found " + found(node));
        }
        if (text.find('\0') != std::string::npos) fail(node, "the text of " + what + " cannot hold a zero byte");
        return text;
    }

    std::vector<uint8_t> base64Bytes(const YAML::Node& node, const std::string& what) const {
        auto bytes = node.IsScalar() ? decodeBase64(node.Scalar()) : std::nullopt;
        if (!bytes) fail(node, "expected base64 text for " + what + ", found " + found(node));
        return *bytes;
    }

    uint8_t interpolation(const YAML::Node& node) const {
        if (node.IsScalar())
            for (size_t k = 0; k < std::size(voc::kInterpolation); ++k)
                if (node.Scalar() == voc::kInterpolation[k]) return static_cast<uint8_t>(k);
        auto v = node.IsScalar() ? parseInt32(node.Scalar()) : std::nullopt;
        if (!v || *v < 0 || *v > 255)
            fail(node, "expected an interpolation kind: linear, smooth, hold or flat, found " + found(node));
        return static_cast<uint8_t>(*v);
    }

    int32_t outsideMode(const YAML::Node& node) const {
        if (node.IsScalar())
            for (size_t k = 0; k < std::size(voc::kOutsideMode); ++k)
                if (node.Scalar() == voc::kOutsideMode[k]) return static_cast<int32_t>(k);
        fail(node, "expected constant, cycle, cycleWithOffset or oscillate, found " + found(node));
    }

    static bool isCurve(const YAML::Node& node) { return node.IsMap() && node["keys"]; }

    CurveRecord curve(const YAML::Node& node, const std::string& what) const {
        auto e = entries(node, "the curve of " + what, {"before", "after", "kind", "keys"});
        CurveRecord c;
        if (auto* b = lookup(e, "before")) c.beforeMode = outsideMode(b->value);
        if (auto* a = lookup(e, "after")) c.afterMode = outsideMode(a->value);
        uint8_t kind = 0;
        if (auto* k = lookup(e, "kind")) kind = interpolation(k->value);
        const YAML::Node& keys = required(e, node, "keys", "the curve of " + what);
        expectList(keys, "the keys of " + what);
        if (keys.size() == 0) fail(keys, "a curve needs at least one key");
        for (size_t i = 0; i < keys.size(); ++i) {
            const YAML::Node& k = keys[i];
            CurveKey key;
            key.inKind = key.outKind = kind;
            if (k.IsSequence()) {
                if (k.size() != 2) fail(k, "expected a key as [time, value] or a map, found a list of " + std::to_string(k.size()));
                key.time = floatValue(k[0], "a key time");
                key.value = floatValue(k[1], "a key value");
            } else {
                auto ke = entries(k, "a key", {"time", "value", "tension", "continuity", "bias", "in", "out"});
                key.time = floatValue(required(ke, k, "time", "a key"), "a key time");
                key.value = floatValue(required(ke, k, "value", "a key"), "a key value");
                if (auto* f = lookup(ke, "tension")) key.tension = floatValue(f->value, "tension");
                if (auto* f = lookup(ke, "continuity")) key.continuity = floatValue(f->value, "continuity");
                if (auto* f = lookup(ke, "bias")) key.bias = floatValue(f->value, "bias");
                if (auto* f = lookup(ke, "in")) key.inKind = interpolation(f->value);
                if (auto* f = lookup(ke, "out")) key.outKind = interpolation(f->value);
            }
            // Evaluation finds segments by time; the player rejects others.
            if (std::isnan(key.time) || (i > 0 && !(key.time > c.keys.back().time)))
                fail(k, "expected key times in increasing order: this key is not later than the one before");
            c.keys.push_back(key);
        }
        return c;
    }

    // A plain number inside an animated vector: a curve that holds it.
    CurveRecord constantCurve(float value) const {
        CurveRecord c;
        CurveKey k;
        k.value = value;
        c.keys.push_back(k);
        return c;
    }

    ParamRecord parameter(const YAML::Node& node, const ParamSpec& spec, Section& section, int32_t owner) {
        const std::string what = "'" + spec.name + "'";
        ParamKind kind = spec.kind;
        int n = componentCount(kind);
        bool composite = kind != ParamKind::Float && kind != ParamKind::Int && kind != ParamKind::String;
        if (node.IsMap() && node["ref"]) return reference(node, spec, section, owner);
        if (node.IsMap() && node["rawMode"]) {
            auto e = entries(node, what, {"rawMode"});
            int32_t mode = intValue(e[0].value, "rawMode");
            bool carriesNothing = mode >= 3 || (mode == kAnimated && kind == ParamKind::String);
            if (mode > 255 || !carriesNothing)
                fail(e[0].value, "rawMode is for mode bytes that carry no value: 3..255, or 1 for a string; found " +
                                     std::to_string(mode));
            ParamRecord p;
            p.mode = static_cast<uint8_t>(mode);
            return p;
        }
        if (isCurve(node)) {
            if (composite)
                fail(node, what + " is a " + paramKindName(kind) + ": animate it with a list of " +
                               std::to_string(n) + " curves or numbers, one per component");
            if (kind == ParamKind::String) fail(node, what + " is text and cannot be animated");
            return ParamRecord::animated({curve(node, what)});
        }
        switch (kind) {
        case ParamKind::Float: return ParamRecord::constantFloats({floatValue(node, what)});
        case ParamKind::Int: return ParamRecord::constantInts({intValue(node, what)});
        case ParamKind::String: return ParamRecord::constantText(textValue(node, what));
        default: break;
        }
        bool animated = false;
        if (node.IsSequence())
            for (const auto& item : node) animated = animated || isCurve(item);
        if (kind == ParamKind::Color && !animated) return ParamRecord::constantColor(colorValue(node, what));
        if (!node.IsSequence() || static_cast<int>(node.size()) != n)
            fail(node, "expected " + what + " as a list of " + std::to_string(n) + " numbers (" + paramKindName(kind) +
                           "), found " + found(node) +
                           (node.IsSequence() ? " of " + std::to_string(node.size()) : ""));
        bool integers = kind == ParamKind::Vector2Int || kind == ParamKind::Vector3Int;
        ParamRecord p;
        if (animated) {
            std::vector<CurveRecord> curves;
            for (const auto& item : node)
                curves.push_back(isCurve(item) ? curve(item, what) : constantCurve(floatValue(item, what)));
            return ParamRecord::animated(std::move(curves));
        }
        for (const auto& item : node)
            p.words.push_back(integers ? static_cast<uint32_t>(intValue(item, what))
                                       : floatToBits(floatValue(item, what)));
        return p;
    }

    ParamRecord reference(const YAML::Node& node, const ParamSpec& spec, Section& section, int32_t owner) {
        auto e = entries(node, "a reference", {"ref"});
        const YAML::Node& target = e[0].value;
        int32_t source = resolve(target, section);
        const PendingOperator& src = section.ops[source - 1];
        const TypeFacts& facts = typeFacts(*src.type);
        if (facts.constructible) {
            int n = componentCount(spec.kind);
            std::string problem;
            switch (spec.kind) {
            case ParamKind::Float:
            case ParamKind::Int:
                if (!facts.floatValue) problem = "an operator whose value is a float";
                break;
            case ParamKind::String:
                if (!facts.stringValue) problem = "an operator whose value is text";
                break;
            default:
                if (facts.adapterComponents != n)
                    problem = "a float adapter of " + std::to_string(n) + " components, one input per component";
            }
            if (!problem.empty())
                fail(target, "'" + target.Scalar() + "' is a " + src.type->name + ", which cannot feed the " +
                                 paramKindName(spec.kind) + " parameter '" + spec.name + "': expected " + problem);
        }
        section.edges[source - 1].push_back({owner, false, target.Mark(), "the reference to '" + target.Scalar() + "'"});
        return ParamRecord::connected(source);
    }

    // An operator name used in this section.
    int32_t resolve(const YAML::Node& node, const Section& section) const {
        if (!node.IsScalar()) fail(node, "expected an operator name, found " + found(node));
        const std::string& name = node.Scalar();
        auto it = section.names.find(name);
        if (it != section.names.end()) return it->second;
        auto other = allNames_.find(name);
        if (other != allNames_.end())
            fail(node, "'" + name + "' is in the " + other->second + " section; names are not shared between sections");
        std::vector<std::string> known;
        for (const auto& [n, id] : section.names) known.push_back(n);
        fail(node, "no operator is named '" + name + "'" + suggestion(name, known));
    }

    // --- operators ---

    // Walks the trees of a section's operator list in file order, giving
    // ids depth first. Iterative: a chain of 9999 operators must not
    // exhaust the stack.
    void collectOperators(const YAML::Node& rootList, Section& section) {
        // A list being read, and the operators waiting for entries of it:
        // every entry of a `children` list, or the next n entries for
        // `childrenFollow: n`, which shares the cursor of its list.
        struct Cursor {
            YAML::Node list;
            size_t at = 0;
        };
        struct Taker {
            size_t cursor;
            int32_t parent;    // 0: the section's roots
            int32_t remaining; // -1: to the end of the list
            int32_t wanted;
            YAML::Node follow; // the childrenFollow value, for messages
        };
        expectList(rootList, "operators");
        std::vector<Cursor> cursors(1);
        cursors[0].list.reset(rootList);
        std::vector<Taker> takers{{0, 0, -1, -1, YAML::Node()}};
        while (!takers.empty()) {
            Taker& t = takers.back();
            Cursor& c = cursors[t.cursor];
            if (t.remaining == 0 || (t.remaining < 0 && c.at >= c.list.size())) {
                takers.pop_back();
                continue;
            }
            if (c.at >= c.list.size())
                fail(t.follow, "childrenFollow: " + std::to_string(t.wanted) + " but only " +
                                   std::to_string(t.wanted - t.remaining) + " entries follow in this list");
            if (t.remaining > 0) --t.remaining;
            size_t listCursor = t.cursor;
            int32_t parent = t.parent;
            const YAML::Node node = c.list[c.at++];
            int32_t id = collectOperator(node, section);
            if (parent == 0) {
                section.roots.push_back(id);
            } else {
                section.ops[parent - 1].children.push_back(id);
                section.edges[id - 1].push_back({parent, true, YAML::Mark::null_mark(), "a child"});
            }
            // `t` and `c` may move from here on.
            const PendingOperator& op = section.ops[id - 1];
            if (op.hasChildList) {
                cursors.emplace_back();
                cursors.back().list.reset(op.childList);
                expectList(op.childList, "children");
                takers.push_back({cursors.size() - 1, id, -1, -1, YAML::Node()});
            } else if (op.childrenFollow > 0) {
                Taker follow{listCursor, id, op.childrenFollow, op.childrenFollow, YAML::Node()};
                follow.follow.reset(op.followNode);
                takers.push_back(follow);
            }
        }
    }

    // One operator entry: its type, name and how its children are given.
    int32_t collectOperator(const YAML::Node& node, Section& section) {
        if (section.ops.size() >= static_cast<size_t>(kMaxOperatorsPerSection))
            fail(node, std::string("more than 9999 operators in the ") + section.title + " section");
        if (!node.IsMap() && !node.IsScalar())
            fail(node, "expected an operator: a type name or a map with 'type', found " + found(node));
        // Assigning to a YAML::Node rewrites the node it shares data with,
        // so nodes here are only initialised or rebound with reset().
        const std::vector<Entry> e = node.IsMap() ? entries(node, "an operator") : std::vector<Entry>{};
        const YAML::Node typeNode = node.IsMap() ? required(e, node, "type", "an operator") : node;
        PendingOperator op;
        op.node.reset(node);
        op.type = operatorType(typeNode);
        op.record.typeId = op.type->id;
        int32_t id = static_cast<int32_t>(section.ops.size()) + 1;
        if (const Entry* n = lookup(e, "name")) nameOperator(n->value, section, id);

        const Entry* children = lookup(e, "children");
        const Entry* follow = lookup(e, "childrenFollow");
        const Entry* empty = lookup(e, "emptyChildCount");
        if (children && follow) fail(follow->key, "give an operator's children either in 'children' or by 'childrenFollow', not both");
        if (children) {
            op.hasChildList = true;
            op.childList.reset(children->value);
        }
        if (follow) {
            op.childrenFollow = intValue(follow->value, "childrenFollow");
            if (op.childrenFollow < 1)
                fail(follow->value, "expected childrenFollow of at least 1, found " + std::to_string(op.childrenFollow));
            op.followNode.reset(follow->value);
        }
        if (empty) {
            op.emptyChildCount = intValue(empty->value, "emptyChildCount");
            bool hasChildren = follow || (children && children->value.size() > 0);
            if (op.emptyChildCount > 0 || hasChildren)
                fail(empty->value, "emptyChildCount is the stored count of an empty child list: 0 or negative, "
                                   "and only without children");
        }
        section.ops.push_back(std::move(op));
        section.edges.emplace_back();
        return id;
    }

    const OperatorType* operatorType(const YAML::Node& node) const {
        if (!node.IsScalar()) fail(node, "expected an operator type name, found " + found(node));
        const OperatorType* type = findOperatorType(node.Scalar());
        if (!type) {
            std::vector<std::string> names;
            for (const auto& t : operatorTypes())
                if (t.id >= 10) names.push_back(t.name);
            fail(node, "unknown operator type '" + node.Scalar() + "'" + suggestion(node.Scalar(), names));
        }
        if (type->id < 10)
            fail(node, "'" + type->name + "' exists only as a parameter; use a parameter of its kind, or FloatOperator / StringOperator");
        return type;
    }

    void nameOperator(const YAML::Node& node, Section& section, int32_t id) {
        if (!node.IsScalar() || !isValidOperatorName(node.Scalar()))
            fail(node, "expected a name of letters, digits, '_', '-' or '.', starting with a letter or '_', found " + found(node));
        const std::string& name = node.Scalar();
        auto [it, inserted] = allNames_.emplace(name, section.title);
        if (!inserted) fail(node, "the name '" + name + "' is used twice");
        section.names[name] = id;
    }

    void compileOperator(Section& section, int32_t id) {
        PendingOperator& op = section.ops[id - 1];
        const OperatorType& type = *op.type;
        OperatorRecord& record = op.record;
        record.extras.assign(type.extraFields.size(), 0);
        record.params = typeFacts(type).defaults;
        record.emptyChildCount = op.emptyChildCount;
        bool pngGiven = false;
        if (op.node.IsMap()) {
            for (const Entry& e : entries(op.node, "an operator")) {
                if (std::find(std::begin(voc::kOperatorKeys), std::end(voc::kOperatorKeys), e.name) !=
                        std::end(voc::kOperatorKeys) &&
                    e.name != "png" && e.name != "mesh")
                    continue;
                if (e.name == "png" && type.special == SpecialRecord::Png) {
                    record.png = pngBytes(e.value);
                    pngGiven = true;
                } else if (e.name == "mesh" && type.special == SpecialRecord::Mesh) {
                    record.mesh = meshRecord(e.value);
                } else if (auto f = std::find(type.extraFields.begin(), type.extraFields.end(), e.name);
                           f != type.extraFields.end()) {
                    record.extras[f - type.extraFields.begin()] = intValue(e.value, "'" + e.name + "'");
                } else if (auto p = std::find_if(type.params.begin(), type.params.end(),
                                                 [&](const ParamSpec& s) { return s.name == e.name; });
                           p != type.params.end()) {
                    record.params[p - type.params.begin()] = parameter(e.value, *p, section, id);
                } else {
                    std::vector<std::string> known(type.extraFields.begin(), type.extraFields.end());
                    for (const auto& s : type.params) known.push_back(s.name);
                    if (type.special == SpecialRecord::Png) known.push_back("png");
                    if (type.special == SpecialRecord::Mesh) known.push_back("mesh");
                    fail(e.key, "unknown parameter '" + e.name + "' of " + type.name + suggestion(e.name, known) +
                                    "; expected one of: " + joined(known));
                }
            }
        }
        if (type.special == SpecialRecord::Png && !pngGiven)
            fail(op.node, type.name + " needs 'png': a PNG file next to the scene, or {base64: ...}");
    }

    std::vector<uint8_t> pngBytes(const YAML::Node& node) const {
        std::vector<uint8_t> bytes;
        if (node.IsMap()) {
            auto e = entries(node, "an inline PNG", {"base64"});
            bytes = base64Bytes(e[0].value, "the PNG");
        } else if (node.IsScalar()) {
            bytes = assetBytes(node);
        } else {
            fail(node, "expected a PNG file name or {base64: ...}, found " + found(node));
        }
        // The record has no length: the reader finds the end at IEND, so
        // anything after it would be read as the next record.
        size_t length = pngStreamLength(bytes);
        if (length == 0) fail(node, "expected a complete PNG image (signature through IEND chunk)");
        if (length != bytes.size())
            fail(node, "the PNG has " + std::to_string(bytes.size() - length) + " bytes after its IEND chunk");
        return bytes;
    }

    std::vector<uint8_t> assetBytes(const YAML::Node& node) const {
        if (!options_.assetFolder) fail(node, "this scene text has no folder to read '" + node.Scalar() + "' from");
        try {
            return readAssetBytes(resolveAsset(*options_.assetFolder, node.Scalar()));
        } catch (const AssetError& e) {
            fail(node, e.what());
        }
    }

    MeshRecord meshRecord(const YAML::Node& node) const {
        if (node.IsScalar()) {
            auto bytes = assetBytes(node);
            try {
                return meshFromObj(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                   node.Scalar());
            } catch (const AssetError& e) {
                fail(node, e.what());
            }
        }
        auto e = entries(node, "a mesh",
                         {"positions", "normals", "tangents", "binormals", "colors", "uvs", "corners", "faces"});
        MeshRecord m;
        auto vectors = [&](const char* key, auto& out) {
            const Entry* f = lookup(e, key);
            if (!f) return;
            expectList(f->value, std::string("mesh ") + key);
            for (const auto& item : f->value) {
                constexpr size_t n = std::tuple_size_v<typename std::decay_t<decltype(out)>::value_type>;
                if (!item.IsSequence() || item.size() != n)
                    fail(item, "expected " + std::to_string(n) + " numbers, found " + found(item));
                typename std::decay_t<decltype(out)>::value_type v;
                for (size_t k = 0; k < n; ++k) v[k] = floatValue(item[k], key);
                out.push_back(v);
            }
        };
        vectors("positions", m.positions);
        vectors("normals", m.normals);
        vectors("tangents", m.tangents);
        vectors("binormals", m.binormals);
        vectors("uvs", m.uvs);
        if (const Entry* f = lookup(e, "colors")) {
            expectList(f->value, "mesh colors");
            for (const auto& item : f->value) {
                uint32_t c = colorValue(item, "a mesh colour");
                m.colours.push_back({uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
            }
        }
        if (const Entry* f = lookup(e, "corners")) {
            expectList(f->value, "mesh corners");
            for (const auto& item : f->value) {
                auto ce = entries(item, "a mesh corner", {"position", "normal", "tangent", "binormal", "color", "uvs"});
                MeshCorner c;
                if (auto* v = lookup(ce, "position")) c.position = intValue(v->value, "position");
                if (auto* v = lookup(ce, "normal")) c.normal = intValue(v->value, "normal");
                if (auto* v = lookup(ce, "tangent")) c.tangent = intValue(v->value, "tangent");
                if (auto* v = lookup(ce, "binormal")) c.binormal = intValue(v->value, "binormal");
                if (auto* v = lookup(ce, "color")) c.colour = intValue(v->value, "color");
                if (auto* v = lookup(ce, "uvs")) c.uvs = intList(v->value, "uvs");
                m.corners.push_back(std::move(c));
            }
        }
        if (const Entry* f = lookup(e, "faces")) {
            expectList(f->value, "mesh faces");
            for (const auto& item : f->value) m.faces.push_back(intList(item, "a face"));
        }
        return m;
    }

    std::vector<int32_t> intList(const YAML::Node& node, const std::string& what) const {
        expectList(node, what);
        std::vector<int32_t> out;
        for (const auto& item : node) out.push_back(intValue(item, what));
        return out;
    }

    // --- sections ---

    void collectSection(const YAML::Node& operators, const YAML::Node& emptyCount, Section& section) {
        if (operators) collectOperators(operators, section);
        if (emptyCount) {
            int32_t n = intValue(emptyCount, "emptyOperatorCount");
            if (n > 0 || !section.roots.empty())
                fail(emptyCount, "emptyOperatorCount is the stored count of an empty operator list: 0 or negative, "
                                 "and only without operators");
            section.emptyRootCount = n;
        }
    }

    void compileSection(Section& section, const YAML::Node& connections) {
        for (int32_t id = 1; id <= static_cast<int32_t>(section.ops.size()); ++id) compileOperator(section, id);
        if (connections) {
            expectList(connections, "connections");
            for (const auto& c : connections) {
                auto e = entries(c, "a connection", {"source", "target", "position"});
                Connection conn;
                conn.source = resolve(required(e, c, "source", "a connection"), section);
                conn.target = resolve(required(e, c, "target", "a connection"), section);
                conn.position = voc::kAppendPosition;
                if (auto* p = lookup(e, "position")) {
                    conn.position = intValue(p->value, "position");
                    if (conn.position < 0)
                        fail(p->value, "expected a position of 0 or more (the input index the source takes)");
                }
                section.edges[conn.source - 1].push_back(
                    {conn.target, false, c.Mark(),
                     "the connection from '" + lookup(e, "source")->value.Scalar() + "' to '" +
                         lookup(e, "target")->value.Scalar() + "'"});
                section.record.connections.push_back(conn);
            }
        }
        checkAcyclic(section);
        assemble(section);
        section.record.emptyRootCount = section.emptyRootCount;
    }

    // Children have larger ids than their parent (depth-first order), so
    // going backwards finds every child complete.
    void assemble(Section& section) {
        for (auto op = section.ops.rbegin(); op != section.ops.rend(); ++op)
            for (int32_t child : op->children) op->record.children.push_back(std::move(section.ops[child - 1].record));
        for (int32_t root : section.roots) section.record.roots.push_back(std::move(section.ops[root - 1].record));
    }

    // --- cycles ---

    std::string describe(const Section& section, int32_t id) const {
        const PendingOperator& op = section.ops[id - 1];
        if (!op.name.empty()) return op.name;
        return op.type->name + " (line " + std::to_string(op.node.Mark().line + 1) + ")";
    }

    // Invalidation walks dependents without guards, so a cycle would never
    // end: refuse it, naming the reference or connection that closes it.
    void checkAcyclic(const Section& section) const {
        size_t n = section.ops.size();
        std::vector<uint8_t> state(n, 0); // 0 new, 1 on the path, 2 done
        std::vector<std::pair<int32_t, size_t>> stack; // operator, next edge
        std::vector<const Edge*> via(n, nullptr);     // the edge that reached an operator on the path
        for (size_t start = 0; start < n; ++start) {
            if (state[start]) continue;
            stack.push_back({static_cast<int32_t>(start), 0});
            state[start] = 1;
            while (!stack.empty()) {
                auto& [at, next] = stack.back();
                const auto& out = section.edges[at];
                if (next == out.size()) {
                    state[at] = 2;
                    stack.pop_back();
                    continue;
                }
                const Edge& edge = out[next++];
                int32_t to = edge.to - 1;
                if (state[to] == 0) {
                    state[to] = 1;
                    via[to] = &edge;
                    stack.push_back({to, 0});
                } else if (state[to] == 1) {
                    reportCycle(section, stack, via, edge);
                }
            }
        }
    }

    [[noreturn]] void reportCycle(const Section& section, const std::vector<std::pair<int32_t, size_t>>& stack,
                                  const std::vector<const Edge*>& via, const Edge& closing) const {
        int32_t first = closing.to - 1;
        size_t from = 0;
        while (stack[from].first != first) ++from;
        std::vector<const Edge*> edges;
        for (size_t k = from + 1; k < stack.size(); ++k) edges.push_back(via[stack[k].first]);
        edges.push_back(&closing);
        const Edge* blame = nullptr;
        for (const Edge* e : edges)
            if (!e->tree) {
                blame = e;
                break;
            }
        std::string path;
        for (size_t k = from; k < stack.size(); ++k) path += describe(section, stack[k].first + 1) + " -> ";
        path += describe(section, first + 1);
        failAt(blame->mark, blame->what + " makes a cycle: " + path);
    }

    // --- timeline and settings ---

    void compileTracks(const YAML::Node& tracks, Section& main, SceneFile& scene) {
        expectList(tracks, "tracks");
        for (const auto& t : tracks) {
            auto te = entries(t, "a track", {"clips"});
            const YAML::Node& clips = required(te, t, "clips", "a track");
            expectList(clips, "clips");
            // A count of 0 ends the track list in the file.
            if (clips.size() == 0) fail(clips, "a track needs at least one clip");
            std::vector<ClipRecord> track;
            for (const auto& c : clips) {
                auto e = entries(c, "a clip", {"target", "start", "end", "offset", "scale"});
                ClipRecord clip;
                clip.target = resolve(required(e, c, "target", "a clip"), main);
                clip.start = floatValue(required(e, c, "start", "a clip"), "start");
                clip.end = floatValue(required(e, c, "end", "a clip"), "end");
                if (auto* f = lookup(e, "offset")) clip.offset = floatValue(f->value, "offset");
                if (auto* f = lookup(e, "scale")) clip.scale = floatValue(f->value, "scale");
                track.push_back(clip);
            }
            scene.tracks.push_back(std::move(track));
        }
    }

    void compileSettings(const YAML::Node& node, Section& main, SceneFile& scene) {
        std::vector<std::string> keys(std::begin(voc::kSettings), std::end(voc::kSettings));
        keys.push_back("extraIds");
        auto e = entries(node, "settings", keys);
        for (size_t k = 0; k < std::size(voc::kSettings); ++k) {
            std::string key(voc::kSettings[k]);
            const YAML::Node& v = required(e, node, key, "settings");
            int32_t id = resolve(v, main);
            const OperatorType& type = *main.ops[id - 1].type;
            if (k < 5) {
                const TypeFacts& facts = typeFacts(type);
                if (facts.constructible && !facts.floatValue)
                    fail(v, "'" + key + "' receives a number from the setup dialog: expected a float operator, found a " + type.name);
            } else if (type.family != Family::Array) {
                fail(v, "'" + key + "' receives the music's samples: expected an array operator, found a " + type.name);
            }
            scene.settings.push_back(id);
        }
        if (auto* extra = lookup(e, "extraIds")) {
            auto ids = intList(extra->value, "extraIds");
            scene.settings.insert(scene.settings.end(), ids.begin(), ids.end());
        }
    }

    // --- the whole scene ---

    CompiledScene compileRoot(const YAML::Node& root) {
        auto e = entries(root, "the scene",
                         {"loading", "progressTotal", "renderTargets", "operators", "emptyOperatorCount", "connections",
                          "tracks", "settings", "trailingBytes"});
        auto get = [&](const std::vector<Entry>& list, const char* key) {
            const Entry* f = lookup(list, key);
            return f ? f->value : YAML::Node(YAML::NodeType::Undefined);
        };
        Section loading{"loading", {}, {}, 0, {}, {}, {}};
        Section main{"main", {}, {}, 0, {}, {}, {}};
        std::vector<Entry> le;
        const Entry* loadingEntry = lookup(e, "loading");
        if (loadingEntry) {
            le = entries(loadingEntry->value, "the loading section", {"operators", "emptyOperatorCount", "connections"});
            collectSection(get(le, "operators"), get(le, "emptyOperatorCount"), loading);
        }
        collectSection(get(e, "operators"), get(e, "emptyOperatorCount"), main);
        fixNames(loading);
        fixNames(main);

        CompiledScene out;
        SceneFile& scene = out.scene;
        if (loadingEntry) {
            compileSection(loading, get(le, "connections"));
            scene.loading = std::move(loading.record);
        }
        compileSection(main, get(e, "connections"));
        if (auto* p = lookup(e, "progressTotal")) {
            out.progressTotal = intValue(p->value, "progressTotal");
            if (*out.progressTotal == kLoadingScreenMarker && !loadingEntry)
                fail(p->value, "a progressTotal of 465144 without a loading section would read as the start of one");
            scene.progressTotal = *out.progressTotal >= 0 ? *out.progressTotal : -1;
        }
        if (auto* r = lookup(e, "renderTargets")) {
            expectList(r->value, "renderTargets");
            for (const auto& t : r->value) {
                if (!t.IsSequence() || t.size() != 3) fail(t, "expected a render target entry as a list of 3 whole numbers");
                scene.renderTargets.push_back({intValue(t[0], "renderTargets"), intValue(t[1], "renderTargets"),
                                               intValue(t[2], "renderTargets")});
            }
        }
        if (auto* t = lookup(e, "tracks")) compileTracks(t->value, main, scene);
        if (auto* s = lookup(e, "settings")) compileSettings(s->value, main, scene);
        if (auto* t = lookup(e, "trailingBytes")) scene.trailing = base64Bytes(t->value, "trailingBytes");
        scene.main = std::move(main.record);
        out.mainItems = main.names;
        out.loadingItems = loading.names;
        return out;
    }

    // Names were set on operators before they were stored; store them now.
    void fixNames(Section& section) {
        for (auto& op : section.ops) op.name.clear();
        for (const auto& [name, id] : section.names) section.ops[id - 1].name = name;
    }

    const CompileOptions& options_;
    std::map<std::string, std::string> allNames_; // name -> section title
};

} // namespace

bool isValidOperatorName(std::string_view name) {
    if (name.empty()) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
    return true;
}

bool isSceneTextPath(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".yaml" || ext == ".yml" || ext == ".json";
}

std::vector<uint8_t> CompiledScene::inflated() const {
    std::vector<uint8_t> bytes = serializeScene(scene);
    if (progressTotal && *progressTotal < 0) {
        // The record reserves negative totals for "compute it", so a
        // negative one the text asks for is written over the computed one.
        // Its place is found by writing two different totals.
        SceneFile probe = scene;
        probe.progressTotal = 0;
        auto a = serializeScene(probe);
        probe.progressTotal = 1;
        auto b = serializeScene(probe);
        size_t at = static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
        uint32_t v = static_cast<uint32_t>(*progressTotal);
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // A file without a loading screen whose usual total happens to equal the
    // loading-screen marker would read back as having one. One less moves
    // the loading bar by a few millionths instead.
    if (!scene.loading && !progressTotal && bytes.size() >= 4 &&
        bytes[0] == (kLoadingScreenMarker & 0xFF) && bytes[1] == ((kLoadingScreenMarker >> 8) & 0xFF) &&
        bytes[2] == ((kLoadingScreenMarker >> 16) & 0xFF) && bytes[3] == 0)
        bytes[0] -= 1;
    return bytes;
}

std::vector<uint8_t> CompiledScene::dataBin() const { return compressScene(inflated()); }

CompiledScene compileScene(std::string_view text, const CompileOptions& options) {
    return Compiler(options).run(text);
}

CompiledScene compileSceneFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AuthoringError(path.string(), 0, 0, "cannot open the file");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AuthoringError(path.string(), 0, 0, "cannot read the file");
    CompileOptions options;
    options.sourceName = path.string();
    options.assetFolder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    return compileScene(text, options);
}

} // namespace lantern
