// Scene text to records. The text is read in two passes per file: the
// first walks the operator trees, gives every operator its item id (file
// order, depth first) and learns the names; the second reads parameters,
// which may name operators defined further down. Then connections, the
// timeline and the settings binding, and last the cycle check.
//
// Index: parameters and references; operators; sections; cycles;
// timeline and settings; the whole scene. Values themselves (numbers,
// colours, curves, mesh tables) are read by SceneTextReader.

#include "authoring/SceneCompiler.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include <sstream>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include "authoring/AssetFiles.h"
#include "authoring/AuthoringError.h"
#include "authoring/ImageConversion.h"
#include "authoring/ObjMesh.h"
#include "authoring/SceneTextReader.h"
#include "authoring/TextEncoding.h"
#include "authoring/TypeFacts.h"
#include "authoring/Vocabulary.h"
#include "core/ValueOperators.h"

namespace lantern {

namespace {

namespace voc = vocabulary;

// Notes where the last document parsed starts: its start marker and its
// first node. The events themselves are dropped.
class DocumentStartProbe : public YAML::EventHandler {
  public:
    // For an error about a surplus document: the marker position tells whether it began with
    // "---", and the first node is the place to show the author.
    YAML::Mark marker;
    YAML::Mark firstNode;
    // Runs at the start of each document and resets the notes, so after two documents have gone
    // through one probe it describes the second.
    void OnDocumentStart(const YAML::Mark& mark) override {
        marker = firstNode = mark;
        noted_ = false;
    }
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t) override { note(mark); }
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { note(mark); }
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t, const std::string&) override {
        note(mark);
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {
        note(mark);
    }
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {
        note(mark);
    }
    void OnMapEnd() override {}

  private:
    bool noted_ = false;
    // Node events arrive outermost first, so the first one after a document start is the
    // document's top node; later ones are ignored.
    void note(const YAML::Mark& mark) {
        if (!noted_) firstNode = mark;
        noted_ = true;
    }
};

// The scene is the stream's one document. yaml-cpp's LoadAll is not used:
// on some malformed streams (a token no rule consumes, like a stray comma)
// it yields empty documents without end and never returns. The first
// document is loaded alone, and the stream is parsed a second time only as
// far as the start of a second document, which is refused: a real one
// (after a "---" line), or text the reader could not fit into the first.
YAML::Node loadSingleDocument(const std::string& text, const std::string& sourceName) {
    // Both parses are inside the try, so a syntax error from either becomes an AuthoringError.
    // yaml-cpp counts lines and columns from 0 and messages count from 1, hence the + 1.
    try {
        YAML::Node scene = YAML::Load(text);
        std::istringstream in(text);
        YAML::Parser parser(in);
        DocumentStartProbe probe;
        // The second call is made only when a first document was there. When both succeed, the
        // probe holds the marks of the second document, which is the one to report.
        if (parser.HandleNextDocument(probe) && parser.HandleNextDocument(probe)) {
            const YAML::Mark& at = probe.firstNode;
            // A mark without a position has pos -1; it is raised to 0 before the conversion to an
            // unsigned index.
            const size_t marker = static_cast<size_t>(std::max(probe.marker.pos, 0));
            if (text.compare(marker, 3, "---") == 0)
                throw AuthoringError(sourceName, at.line + 1, at.column + 1,
                                     "expected one scene, found a second YAML document");
            throw AuthoringError(sourceName, at.line + 1, at.column + 1,
                                 "expected one scene, but the YAML reader cannot fit the text from here "
                                 "on into it (check the indentation and stray punctuation)");
        }
        return scene;
    } catch (const YAML::Exception& e) {
        throw AuthoringError(sourceName, e.mark.line + 1, e.mark.column + 1, e.msg);
    }
}

// An edge of the dependency graph: `from` feeds `to`.
struct Edge {
    // Item id, counted from 1; the operator the edge starts at is given by the edge's place in
    // Section::edges.
    int32_t to;
    bool tree; // a child feeding its parent: cannot close a cycle alone
    YAML::Mark mark;
    std::string what;
};

// What the first pass learns about an operator, kept for the second. The YAML node is held so that
// parameters can be read once all names are known, and the record is filled in then.
struct PendingOperator {
    YAML::Node node;
    const OperatorType* type = nullptr;
    std::string name;
    std::vector<int32_t> children; // item ids
    bool hasChildList = false;     // a `children` list is given
    YAML::Node childList;
    int32_t childrenFollow = 0; // or how many entries after this one are its children
    YAML::Node followNode;
    int32_t emptyChildCount = 0;
    OperatorRecord record; // without children until assembled
};

// One operator list with its own ids and names. `ops` and `edges` grow together, one entry per
// operator, and both are indexed by item id - 1.
struct Section {
    const char* title;                // "main" or "loading"
    std::vector<PendingOperator> ops; // index = item id - 1
    std::vector<int32_t> roots;
    int32_t emptyRootCount = 0;
    std::map<std::string, int32_t> names;
    std::vector<std::vector<Edge>> edges; // by item id - 1
    SectionRecord record;
};

// The compiler reads values through the scene text reader it extends.
class Compiler : private SceneTextReader {
  public:
    explicit Compiler(const CompileOptions& options)
        : SceneTextReader(options.sourceName), options_(options) {}

    CompiledScene run(std::string_view text) {
        const YAML::Node root = loadSingleDocument(std::string(text), options_.sourceName);
        if (!root.IsMap())
            fail(root,
                 "expected a scene: a map with 'operators' and the other sections, found " + found(root));
        return compileRoot(root);
    }

  private:
    // Reads one parameter value. The forms that do not depend on the kind (a reference, a bare
    // mode byte, a single curve) are tried first, then single values by kind, then lists with one
    // entry per component. `owner` is the item id of the operator that has the parameter; a
    // reference needs it for its edge.
    ParamRecord parameter(const YAML::Node& node, const ParamSpec& spec, Section& section, int32_t owner) {
        const std::string what = "'" + spec.name + "'";
        ParamKind kind = spec.kind;
        int n = componentCount(kind);
        bool composite = kind != ParamKind::Float && kind != ParamKind::Int && kind != ParamKind::String;
        // The map test has to come first: yaml-cpp throws when a scalar is indexed by key. The
        // node is const, so asking for a missing key does not add it.
        if (node.IsMap() && node["ref"]) return reference(node, spec, section, owner);
        if (node.IsMap() && node["rawMode"]) {
            auto e = entries(node, what, {"rawMode"});
            int32_t mode = intValue(e[0].value, "rawMode");
            // A mode that should come with a value is refused, since the record would be left
            // without one. So 3 passes for each kind and 1 passes for a string, while 1 for a
            // float, 2, -1 and 256 all fail.
            bool carriesNothing = mode >= 3 || (mode == kAnimated && kind == ParamKind::String);
            if (mode > 255 || !carriesNothing)
                fail(e[0].value,
                     "rawMode is for mode bytes that carry no value: 3..255, or 1 for a string; found " +
                         std::to_string(mode));
            ParamRecord p;
            p.mode = static_cast<uint8_t>(mode);
            return p;
        }
        if (isCurve(node)) {
            // One curve cannot stand for several components, so it is turned down here with a hint
            // at the list form. The kinds that get past both checks are Float and Int.
            if (composite)
                fail(node, what + " is a " + paramKindName(kind) + ": animate it with a list of " +
                               std::to_string(n) + " curves or numbers, one per component");
            if (kind == ParamKind::String) fail(node, what + " is text and cannot be animated");
            return ParamRecord::animated({curve(node, what)});
        }
        switch (kind) {
        case ParamKind::Float:
            return ParamRecord::constantFloats({floatValue(node, what)});
        case ParamKind::Int:
            return ParamRecord::constantInts({intValue(node, what)});
        case ParamKind::String:
            return ParamRecord::constantText(textValue(node, what));
        default:
            break;
        }
        // A single curve in the list makes the whole parameter animated. The plain numbers beside
        // it then become constant curves: [1, <curve>, 3] for three components gives three curves,
        // the first and last constant.
        bool animated = false;
        if (node.IsSequence())
            for (const auto& item : node)
                animated = animated || isCurve(item);
        // A constant colour goes to colorValue before the list check below, so its spelling need
        // not be a list. A colour with a curve in it carries on and must have one entry per
        // component.
        if (kind == ParamKind::Color && !animated) return ParamRecord::constantColor(colorValue(node, what));
        if (!node.IsSequence() || static_cast<int>(node.size()) != n)
            fail(node, "expected " + what + " as a list of " + std::to_string(n) + " numbers (" +
                           paramKindName(kind) + "), found " + found(node) +
                           (node.IsSequence() ? " of " + std::to_string(node.size()) : ""));
        bool integers = kind == ParamKind::Vector2Int || kind == ParamKind::Vector3Int;
        ParamRecord p;
        if (animated) {
            std::vector<CurveRecord> curves;
            // Plain numbers are read as floats here, even for the integer vectors; the whole
            // number rule applies to constant lists only.
            for (const auto& item : node)
                curves.push_back(isCurve(item) ? curve(item, what) : constantCurve(floatValue(item, what)));
            return ParamRecord::animated(std::move(curves));
        }
        // Words hold raw 32-bit patterns, so whole numbers and floats share one array and the
        // parameter's kind tells how to read them back.
        for (const auto& item : node)
            p.words.push_back(integers ? static_cast<uint32_t>(intValue(item, what))
                                       : floatToBits(floatValue(item, what)));
        return p;
    }

    // Turns {ref: name} into a connection to that operator, after checking that its type yields
    // the value the parameter takes. It also records the dependency, so it has to run before
    // checkAcyclic.
    ParamRecord reference(const YAML::Node& node, const ParamSpec& spec, Section& section, int32_t owner) {
        auto e = entries(node, "a reference", {"ref"});
        const YAML::Node& target = e[0].value;
        // Ids count from 1, so the operator and its edges are found at source - 1. The name may
        // belong to an operator further down, as the first pass has stored them all.
        int32_t source = resolve(target, section);
        const PendingOperator& src = section.ops[source - 1];
        const TypeFacts& facts = typeFacts(*src.type);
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
            // The remaining kinds have several components and need an adapter with exactly as
            // many: a parameter of 3 components accepts an adapter of 3, not one of 2 or 4.
            if (facts.adapterComponents != n)
                problem = "a float adapter of " + std::to_string(n) + " components, one input per component";
        }
        if (!problem.empty())
            fail(target, "'" + target.Scalar() + "' is a " + src.type->name + ", which cannot feed the " +
                             paramKindName(spec.kind) + " parameter '" + spec.name + "': expected " +
                             problem);
        // The edge runs from the operator referred to towards the one that reads it, the direction
        // in which a change spreads. It keeps the mark and wording for the message, should this
        // reference close a cycle.
        section.edges[source - 1].push_back(
            {owner, false, target.Mark(), "the reference to '" + target.Scalar() + "'"});
        return ParamRecord::connected(source);
    }

    // An operator name used in this section.
    int32_t resolve(const YAML::Node& node, const Section& section) const {
        // Gives the item id, counted from 1. A name that exists in the other section is reported
        // as such, not as unknown; this works because compileRoot collects both sections before it
        // compiles either.
        if (!node.IsScalar()) fail(node, "expected an operator name, found " + found(node));
        const std::string& name = node.Scalar();
        auto it = section.names.find(name);
        if (it != section.names.end()) return it->second;
        auto other = allNames_.find(name);
        if (other != allNames_.end())
            fail(node, "'" + name + "' is in the " + other->second +
                           " section; names are not shared between sections");
        std::vector<std::string> known;
        for (const auto& [n, id] : section.names)
            known.push_back(n);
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
            // A list and a place in it. Several takers may hold the same cursor by index, so an
            // entry used by one is gone for the others.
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
        // The first taker stands for the section itself: parent 0 and no limit, so it takes what
        // the others leave in the root list.
        std::vector<Taker> takers{{0, 0, -1, -1, YAML::Node()}};
        while (!takers.empty()) {
            // The newest taker is served first, which makes the order depth first. In the list A
            // (childrenFollow: 2), B (childrenFollow: 1), C, D, B takes C, then A takes D as its
            // second child: ids 1 to 4 in file order, and A is the one root.
            Taker& t = takers.back();
            Cursor& c = cursors[t.cursor];
            // A counted taker that has all its entries is dropped before the list's end is looked
            // at, so a count that uses up the list exactly is no error.
            if (t.remaining == 0 || (t.remaining < 0 && c.at >= c.list.size())) {
                takers.pop_back();
                continue;
            }
            // Only a counted taker with entries still due gets here. With childrenFollow: 3 and
            // two entries left in the list, remaining is 1 and the message says 3 - 1 = 2.
            if (c.at >= c.list.size())
                fail(t.follow, "childrenFollow: " + std::to_string(t.wanted) + " but only " +
                                   std::to_string(t.wanted - t.remaining) + " entries follow in this list");
            if (t.remaining > 0) --t.remaining;
            size_t listCursor = t.cursor;
            int32_t parent = t.parent;
            // The cursor moves past the entry before its children are considered, so a
            // childrenFollow on this operator begins with the entry after it.
            const YAML::Node node = c.list[c.at++];
            int32_t id = collectOperator(node, section);
            if (parent == 0) {
                section.roots.push_back(id);
            } else {
                section.ops[parent - 1].children.push_back(id);
                // A child feeds its parent, so the edge goes upwards. It needs no position,
                // because reportCycle blames edges that are not tree edges.
                section.edges[id - 1].push_back({parent, true, YAML::Mark::null_mark(), "a child"});
            }
            // `t` and `c` may move from here on.
            const PendingOperator& op = section.ops[id - 1];
            // A `children` list gets a cursor of its own. Cursors are not removed when their taker
            // is done, so the indexes held by the takers further down stay valid.
            if (op.hasChildList) {
                cursors.emplace_back();
                cursors.back().list.reset(op.childList);
                expectList(op.childList, "children");
                takers.push_back({cursors.size() - 1, id, -1, -1, YAML::Node()});
            } else if (op.childrenFollow > 0) {
                // Shares the cursor of the list this operator stands in, because its children are
                // the entries that come next there.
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
        const std::vector<TextEntry> e =
            node.IsMap() ? entries(node, "an operator") : std::vector<TextEntry>{};
        const YAML::Node typeNode = node.IsMap() ? required(e, node, "type", "an operator") : node;
        PendingOperator op;
        op.node.reset(node);
        op.type = operatorType(typeNode);
        op.record.typeId = op.type->id;
        // The id the operator will have once it is appended below. Nothing may be added to `ops`
        // in between, or the name stored here would point to another operator.
        int32_t id = static_cast<int32_t>(section.ops.size()) + 1;
        if (const TextEntry* n = lookup(e, "name")) nameOperator(n->value, section, id);

        const TextEntry* children = lookup(e, "children");
        const TextEntry* follow = lookup(e, "childrenFollow");
        const TextEntry* empty = lookup(e, "emptyChildCount");
        if (children && follow)
            fail(follow->key,
                 "give an operator's children either in 'children' or by 'childrenFollow', not both");
        if (children) {
            op.hasChildList = true;
            op.childList.reset(children->value);
        }
        if (follow) {
            op.childrenFollow = intValue(follow->value, "childrenFollow");
            if (op.childrenFollow < 1)
                fail(follow->value,
                     "expected childrenFollow of at least 1, found " + std::to_string(op.childrenFollow));
            op.followNode.reset(follow->value);
        }
        if (empty) {
            op.emptyChildCount = intValue(empty->value, "emptyChildCount");
            // An empty `children: []` does not count as having children, so it may stand beside an
            // emptyChildCount of 0 or -1.
            bool hasChildren = follow || (children && children->value.size() > 0);
            if (op.emptyChildCount > 0 || hasChildren)
                fail(empty->value,
                     "emptyChildCount is the stored count of an empty child list: 0 or negative, "
                     "and only without children");
        }
        // The two arrays must grow in step, since edges are looked up with the same index as
        // operators.
        section.ops.push_back(std::move(op));
        section.edges.emplace_back();
        return id;
    }

    // Finds the type by its name. Types that exist only as parameters are left out of the
    // suggestions, yet writing one gets its own message instead of "unknown".
    const OperatorType* operatorType(const YAML::Node& node) const {
        if (!node.IsScalar()) fail(node, "expected an operator type name, found " + found(node));
        const OperatorType* type = findOperatorType(node.Scalar());
        if (!type) {
            std::vector<std::string> names;
            for (const auto& t : operatorTypes())
                if (!t.parameterOnly) names.push_back(t.name);
            fail(node, "unknown operator type '" + node.Scalar() + "'" + suggestion(node.Scalar(), names));
        }
        if (type->parameterOnly)
            fail(node, "'" + type->name +
                           "' exists only as a parameter; use a parameter of its kind, or FloatOperator / "
                           "StringOperator");
        return type;
    }

    // Records a name for the id its operator is about to get. Names must be unique over both
    // sections, although a name can be used only within its own.
    void nameOperator(const YAML::Node& node, Section& section, int32_t id) {
        if (!node.IsScalar() || !isValidOperatorName(node.Scalar()))
            fail(
                node,
                "expected a name of letters, digits, '_', '-' or '.', starting with a letter or '_', found " +
                    found(node));
        const std::string& name = node.Scalar();
        // emplace leaves an existing entry as it is and reports it, so the check and the insertion
        // are one step.
        auto [it, inserted] = allNames_.emplace(name, section.title);
        if (!inserted) fail(node, "the name '" + name + "' is used twice");
        // Kept in the section for now; the operator's own `name` is filled in by fixNames.
        section.names[name] = id;
    }

    // The second pass for one operator: the record starts from the type's defaults and each key
    // given in the text replaces one of them. All names must have been collected before, as a
    // parameter may refer to any operator of the section.
    void compileOperator(Section& section, int32_t id) {
        PendingOperator& op = section.ops[id - 1];
        const OperatorType& type = *op.type;
        OperatorRecord& record = op.record;
        record.extras.assign(type.extraFields.size(), 0);
        // One default per parameter in the type's order; the assignment by position further down
        // relies on that.
        record.params = typeFacts(type).defaults;
        record.emptyChildCount = op.emptyChildCount;
        bool pngGiven = false;
        // A bare type name has no keys to read and keeps the defaults, but it still has to pass
        // the PNG check at the end.
        if (op.node.IsMap()) {
            for (const TextEntry& e : entries(op.node, "an operator")) {
                // The tree structure was read in the first pass.
                if (e.name == "type" || e.name == "name" || e.name == "children" ||
                    e.name == "childrenFollow" || e.name == "emptyChildCount")
                    continue;
                // `png` and `mesh` have a special meaning just for the types that store such a
                // record. For other types they go through the ordinary lookups and end as unknown
                // keys unless a field or parameter is called that.
                if (e.name == "png" && type.special == SpecialRecord::Png) {
                    record.png = pngBytes(e.value);
                    pngGiven = true;
                } else if (e.name == "mesh" && type.special == SpecialRecord::Mesh) {
                    record.mesh = meshRecord(e.value);
                } else if (auto f = std::find(type.extraFields.begin(), type.extraFields.end(), e.name);
                           f != type.extraFields.end()) {
                    // Extra fields are plain whole numbers placed by their position in the type's
                    // list; those not given stay 0.
                    record.extras[f - type.extraFields.begin()] = intValue(e.value, "'" + e.name + "'");
                } else if (auto p = std::find_if(type.params.begin(), type.params.end(),
                                                 [&](const ParamSpec& s) { return s.name == e.name; });
                           p != type.params.end()) {
                    record.params[p - type.params.begin()] = parameter(e.value, *p, section, id);
                } else {
                    std::vector<std::string> known(type.extraFields.begin(), type.extraFields.end());
                    for (const auto& s : type.params)
                        known.push_back(s.name);
                    if (type.special == SpecialRecord::Png) known.push_back("png");
                    if (type.special == SpecialRecord::Mesh) known.push_back("mesh");
                    fail(e.key, "unknown parameter '" + e.name + "' of " + type.name +
                                    suggestion(e.name, known) + "; expected one of: " + joined(known));
                }
            }
        }
        // Checked after the loop because the key may stand anywhere in the map, or the operator
        // may be a bare type name. A missing `mesh` is accepted.
        if (type.special == SpecialRecord::Png && !pngGiven)
            fail(op.node, type.name + " needs 'png': a PNG file next to the scene, or {base64: ...}");
    }

    // Gives the PNG bytes for the record, from a map with base64 text or from a file name. Both
    // have to be one complete PNG stream with nothing behind it; for a file the check is made on
    // the bytes as read, before the conversion.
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
            fail(node,
                 "the PNG has " + std::to_string(bytes.size() - length) + " bytes after its IEND chunk");
        // A file is stored as the player shows it; an inline image stays
        // byte for byte, so decompiled text compiles to the same file.
        if (node.IsScalar()) {
            ConvertedPng shown = pngForPlayer(bytes);
            if (!shown.error.empty())
                fail(node, "the image '" + node.Scalar() + "' cannot be decoded: " + shown.error);
            return std::move(shown.bytes);
        }
        return bytes;
    }

    std::vector<uint8_t> assetBytes(const YAML::Node& node) const {
        // Scene text compiled without a folder can still hold inline data, so this is an error
        // only once a file is asked for.
        if (!options_.assetFolder)
            fail(node, "this scene text has no folder to read '" + node.Scalar() + "' from");
        try {
            // An AssetError knows the file but not the scene text, so it is reported again at the
            // node that named the file.
            return readAssetBytes(resolveAsset(*options_.assetFolder, node.Scalar()));
        } catch (const AssetError& e) {
            fail(node, e.what());
        }
    }

    MeshRecord meshRecord(const YAML::Node& node) const {
        // A scalar is the name of an OBJ file; anything else goes to the mesh table reader, which
        // deals with wrong forms too. No warning list is passed to meshFromObj, so its warnings go
        // to stderr.
        if (node.IsScalar()) {
            auto bytes = assetBytes(node);
            try {
                return meshFromObj(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                    node.Scalar());
            } catch (const AssetError& e) {
                fail(node, e.what());
            }
        }
        return meshTable(node);
    }

    // --- sections ---

    void collectSection(const YAML::Node& operators, const YAML::Node& emptyCount, Section& section) {
        // A missing key comes in as an undefined node, which tests false. A key written without a
        // value is a null node and tests true, so it does reach the list check.
        if (operators) collectOperators(operators, section);
        if (emptyCount) {
            int32_t n = intValue(emptyCount, "emptyOperatorCount");
            // The count is stored for an empty list, so it is refused as soon as the section has a
            // root operator. This needs the operators to be collected first.
            if (n > 0 || !section.roots.empty())
                fail(emptyCount,
                     "emptyOperatorCount is the stored count of an empty operator list: 0 or negative, "
                     "and only without operators");
            section.emptyRootCount = n;
        }
    }

    // The order matters: parameters and connections add their edges first, the cycle check needs
    // them all, and assemble comes last because it moves the records out of `ops`.
    void compileSection(Section& section, const YAML::Node& connections) {
        for (int32_t id = 1; id <= static_cast<int32_t>(section.ops.size()); ++id)
            compileOperator(section, id);
        if (connections) {
            expectList(connections, "connections");
            for (const auto& c : connections) {
                auto e = entries(c, "a connection", {"source", "target", "position"});
                Connection conn;
                conn.source = resolve(required(e, c, "source", "a connection"), section);
                conn.target = resolve(required(e, c, "target", "a connection"), section);
                // Used when the text gives no position. A written position must be 0 or more, so
                // negative numbers cannot be used to ask for this.
                conn.position = voc::kAppendPosition;
                if (auto* p = lookup(e, "position")) {
                    conn.position = intValue(p->value, "position");
                    if (conn.position < 0)
                        fail(p->value, "expected a position of 0 or more (the input index the source takes)");
                }
                // A connection is a dependency like a reference and goes into the same graph, so a
                // cycle made of both kinds is found too.
                section.edges[conn.source - 1].push_back({conn.target, false, c.Mark(),
                                                          "the connection from '" +
                                                              lookup(e, "source")->value.Scalar() + "' to '" +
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
        // For a chain 1 > 2 > 3, record 3 is moved into 2 first, and then 2, already holding 3,
        // into 1. Moving a parent earlier would leave its later children behind. The order of the
        // children is that of the text.
        for (auto op = section.ops.rbegin(); op != section.ops.rend(); ++op)
            for (int32_t child : op->children)
                op->record.children.push_back(std::move(section.ops[child - 1].record));
        // After this the records in `ops` are empty shells; the types and names there remain
        // usable and are still needed for tracks and settings.
        for (int32_t root : section.roots)
            section.record.roots.push_back(std::move(section.ops[root - 1].record));
    }

    // --- cycles ---

    std::string describe(const Section& section, int32_t id) const {
        // An operator without a name is shown by its type and its line, counted from 1.
        const PendingOperator& op = section.ops[id - 1];
        if (!op.name.empty()) return op.name;
        return op.type->name + " (line " + std::to_string(op.node.Mark().line + 1) + ")";
    }

    // Invalidation walks dependents without guards, so a cycle would never
    // end: refuse it, naming the reference or connection that closes it.
    void checkAcyclic(const Section& section) const {
        // Depth-first search with its own stack, so that a long chain cannot exhaust the call
        // stack. An edge to an operator still on the path closes a cycle; an edge to a finished
        // one is harmless, since everything reachable from there was already searched.
        size_t n = section.ops.size();
        std::vector<uint8_t> state(n, 0);              // 0 new, 1 on the path, 2 done
        std::vector<std::pair<int32_t, size_t>> stack; // operator, next edge
        std::vector<const Edge*> via(n, nullptr);      // the edge that reached an operator on the path
        for (size_t start = 0; start < n; ++start) {
            if (state[start]) continue;
            stack.push_back({static_cast<int32_t>(start), 0});
            state[start] = 1;
            while (!stack.empty()) {
                // These are references into the stack and become invalid once it grows. That is
                // why the next edge is counted on before the push, and nothing after the push uses
                // them.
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
                    // Remembers how the path came here, for reportCycle. The pointer stays good
                    // because the edge lists do not change during the check.
                    via[to] = &edge;
                    stack.push_back({to, 0});
                } else if (state[to] == 1) {
                    reportCycle(section, stack, via, edge);
                }
            }
        }
    }

    [[noreturn]] void reportCycle(const Section& section,
                                  const std::vector<std::pair<int32_t, size_t>>& stack,
                                  const std::vector<const Edge*>& via, const Edge& closing) const {
        // The closing edge leads back to an operator on the path; the cycle runs from there to the
        // top of the stack. What lies below merely leads to the cycle and is left out. The search
        // needs no bound, as that operator is on the stack.
        int32_t first = closing.to - 1;
        size_t from = 0;
        while (stack[from].first != first)
            ++from;
        std::vector<const Edge*> edges;
        // Starts one after `from`, because the edge that reached the first operator came from
        // outside the cycle. The closing edge completes the ring.
        for (size_t k = from + 1; k < stack.size(); ++k)
            edges.push_back(via[stack[k].first]);
        edges.push_back(&closing);
        // Takes the first edge that is not a tree edge. There must be one: tree edges go from a
        // child to its parent, whose id is smaller, and a ring cannot be made of steps that all go
        // down.
        const Edge* blame = nullptr;
        for (const Edge* e : edges)
            if (!e->tree) {
                blame = e;
                break;
            }
        // The first operator is named again at the end, as in "a -> b -> a".
        std::string path;
        for (size_t k = from; k < stack.size(); ++k)
            path += describe(section, stack[k].first + 1) + " -> ";
        path += describe(section, first + 1);
        failAt(blame->mark, blame->what + " makes a cycle: " + path);
    }

    // --- timeline and settings ---

    void compileTracks(const YAML::Node& tracks, Section& main, SceneFile& scene) {
        // Tracks and clips keep the order of the text. Targets are looked up in the main section,
        // so naming a loading operator gives an error.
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
                // Offset and scale may be left out; the clip then keeps the values a new
                // ClipRecord starts with.
                if (auto* f = lookup(e, "offset")) clip.offset = floatValue(f->value, "offset");
                if (auto* f = lookup(e, "scale")) clip.scale = floatValue(f->value, "scale");
                track.push_back(clip);
            }
            scene.tracks.push_back(std::move(track));
        }
    }

    void compileSettings(const YAML::Node& node, Section& main, SceneFile& scene) {
        // The allowed keys are those of the vocabulary table plus extraIds, so the table decides
        // both the check and the order of the result.
        std::vector<std::string> keys(std::begin(voc::kSettings), std::end(voc::kSettings));
        keys.push_back("extraIds");
        auto e = entries(node, "settings", keys);
        // Goes by the table and not by the text, since the stored list has no keys and an id is
        // known by its position. All these keys are required, or the later ones would move up.
        for (size_t k = 0; k < std::size(voc::kSettings); ++k) {
            std::string key(voc::kSettings[k]);
            const YAML::Node& v = required(e, node, key, "settings");
            int32_t id = resolve(v, main);
            const OperatorType& type = *main.ops[id - 1].type;
            // The first five keys of the table take a number and the rest take an array, so
            // reordering the table changes which check applies.
            if (k < 5) {
                const TypeFacts& facts = typeFacts(type);
                if (!facts.floatValue)
                    fail(
                        v,
                        "'" + key +
                            "' receives a number from the setup dialog: expected a float operator, found a " +
                            type.name);
            } else if (type.family != Family::Array) {
                fail(v, "'" + key + "' receives the music's samples: expected an array operator, found a " +
                            type.name);
            }
            scene.settings.push_back(id);
        }
        // These are whole numbers, not names, and are appended in the given order after the named
        // settings.
        if (auto* extra = lookup(e, "extraIds")) {
            auto ids = intList(extra->value, "extraIds");
            scene.settings.insert(scene.settings.end(), ids.begin(), ids.end());
        }
    }

    // --- the whole scene ---

    CompiledScene compileRoot(const YAML::Node& root) {
        // Collects both sections before compiling either one, so that all names are known when the
        // first parameter is read. Tracks and settings come after the main section because their
        // names are resolved against it.
        auto e = entries(root, "the scene",
                         {"loading", "progressTotal", "renderTargets", "operators", "emptyOperatorCount",
                          "connections", "tracks", "settings", "trailingBytes"});
        // An absent key gives an undefined node, which collectSection and compileSection treat as
        // not given. The same goes for the loading keys when there is no loading section, as `le`
        // is then empty.
        auto get = [&](const std::vector<TextEntry>& list, const char* key) {
            const TextEntry* f = lookup(list, key);
            return f ? f->value : YAML::Node(YAML::NodeType::Undefined);
        };
        Section loading{"loading", {}, {}, 0, {}, {}, {}};
        Section main{"main", {}, {}, 0, {}, {}, {}};
        std::vector<TextEntry> le;
        const TextEntry* loadingTextEntry = lookup(e, "loading");
        if (loadingTextEntry) {
            le = entries(loadingTextEntry->value, "the loading section",
                         {"operators", "emptyOperatorCount", "connections"});
            collectSection(get(le, "operators"), get(le, "emptyOperatorCount"), loading);
        }
        collectSection(get(e, "operators"), get(e, "emptyOperatorCount"), main);
        // Has to happen before the sections are compiled, because a cycle message shows operators
        // by name.
        fixNames(loading);
        fixNames(main);

        CompiledScene out;
        SceneFile& scene = out.scene;
        if (loadingTextEntry) {
            compileSection(loading, get(le, "connections"));
            scene.loading = std::move(loading.record);
        }
        compileSection(main, get(e, "connections"));
        // The value is kept twice: the optional in the result also tells whether the text gave
        // one, while the scene keeps its own default when it did not.
        if (auto* p = lookup(e, "progressTotal")) {
            out.progressTotal = intValue(p->value, "progressTotal");
            // Refused only when no loading section is given; with one, the same number is
            // accepted.
            if (*out.progressTotal == kLoadingScreenMarker && !loadingTextEntry)
                fail(p->value,
                     "a progressTotal of 465144 without a loading section would read as the start of one");
            scene.progressTotal = *out.progressTotal;
        }
        if (auto* r = lookup(e, "renderTargets")) {
            expectList(r->value, "renderTargets");
            for (const auto& t : r->value) {
                if (!t.IsSequence() || t.size() != 3)
                    fail(t, "expected a render target entry as a list of 3 whole numbers");
                scene.renderTargets.push_back({intValue(t[0], "renderTargets"),
                                               intValue(t[1], "renderTargets"),
                                               intValue(t[2], "renderTargets")});
            }
        }
        if (auto* t = lookup(e, "tracks")) compileTracks(t->value, main, scene);
        if (auto* s = lookup(e, "settings")) compileSettings(s->value, main, scene);
        if (auto* t = lookup(e, "trailingBytes")) scene.trailing = base64Bytes(t->value, "trailingBytes");
        // Done last for the record alone; the names copied below are a separate member and are not
        // affected by the move.
        scene.main = std::move(main.record);
        out.mainItems = main.names;
        out.loadingItems = loading.names;
        return out;
    }

    // Names were set on operators before they were stored; store them now.
    void fixNames(Section& section) {
        // The name map is the one source: names are cleared and set from it, so unnamed operators
        // end up with an empty name, which describe relies on.
        for (auto& op : section.ops)
            op.name.clear();
        for (const auto& [name, id] : section.names)
            section.ops[id - 1].name = name;
    }

    // A reference, not a copy: the options must live as long as the compiler does. compileScene
    // makes sure of this by using a compiler within one expression.
    const CompileOptions& options_;
    // Shared by both sections and not cleared, so a Compiler is good for one scene; a second run
    // would find its names already taken.
    std::map<std::string, std::string> allNames_; // name -> section title
};

} // namespace

// Compares with ASCII ranges, so the result does not depend on the locale and bytes of other
// alphabets are refused. "_a.b-1" is valid; "", "1a" and "-a" are not.
bool isValidOperatorName(std::string_view name) {
    if (name.empty()) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
    return true;
}

// Goes by the extension alone, in upper or lower case, so "Scene.YML" counts. A file called just
// ".yaml" does not, as the standard library sees no extension in it.
bool isSceneTextPath(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can have.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".yaml" || ext == ".yml" || ext == ".json";
}

// The serialized scene before compression. Nothing is cached: each call, including the one made by
// dataBin, serializes the scene anew.
std::vector<uint8_t> CompiledScene::inflated() const {
    return serializeScene(scene);
}

std::vector<uint8_t> CompiledScene::dataBin() const {
    return compressScene(inflated());
}

// Uses a fresh compiler for each call, so no names carry over from one scene to the next. Throws
// AuthoringError at the first problem found and gives no partial result.
CompiledScene compileScene(std::string_view text, const CompileOptions& options) {
    return Compiler(options).run(text);
}

CompiledScene compileSceneFile(const std::filesystem::path& path) {
    // Opened as binary so that the parser gets the bytes as they are in the file, without line
    // ends being translated.
    std::ifstream in(path, std::ios::binary);
    // Line and column 0 mean that the error belongs to the file and not to a place in it.
    if (!in) throw AuthoringError(path.string(), 0, 0, "cannot open the file");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AuthoringError(path.string(), 0, 0, "cannot read the file");
    CompileOptions options;
    options.sourceName = path.string();
    // Asset names are looked up from the scene's own folder. A bare file name such as "scene.yaml"
    // has an empty parent path, and "." then stands for the current folder.
    options.assetFolder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    return compileScene(text, options);
}

} // namespace lantern
