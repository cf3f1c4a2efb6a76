/*
 * Turns parsed YAML nodes into the values and records of a scene: numbers, colours, stored text,
 * curves and meshes. A map first goes through entries, which refuses repeated and unknown keys and
 * gives a flat list; lookup then picks optional keys from that list and required the compulsory
 * ones. Curves and meshes are built from the scalar readers, so a bad number deep inside a mesh is
 * still reported at its own node. Nothing is carried over from one call to the next, and input
 * that does not fit ends the read with an error instead of a substitute value.
 */
#include "authoring/SceneTextReader.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Operators/Text/StoredText.h"
#include "authoring/AuthoringError.h"
#include "authoring/TextEncoding.h"
#include "authoring/Vocabulary.h"

namespace lantern {

namespace voc = vocabulary;

namespace {

// Levenshtein distance ignoring ASCII case, kept in a single row: before step i, row[j] is the
// cost of turning the first i - 1 characters of a into the first j of b. "Keys" against "keys"
// gives 0, and "tiem" against "time" gives 2, since a swap counts as two substitutions.
int editDistance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before row[j] is overwritten, because the next column needs this old value as
            // its diagonal.
            int above = row[j];
            // The casts matter: tolower is undefined for negative values, which bytes above 127
            // become where char is signed.
            bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

const char* nodeKind(const YAML::Node& node) {
    switch (node.Type()) {
    case YAML::NodeType::Map:
        return "a map";
    case YAML::NodeType::Sequence:
        return "a list";
    case YAML::NodeType::Scalar:
        return "a scalar";
    case YAML::NodeType::Null:
        return "nothing";
    default:
        return "an undefined value";
    }
}

} // namespace

// Gives a ready-made tail for an error message, or an empty string when no candidate is within two
// edits. The comparison is strict, so the earliest of equally close candidates wins.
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
    for (const auto& w : words)
        out += (out.empty() ? "" : ", ") + w;
    return out.empty() ? "(none)" : out;
}

// A scalar is quoted as written, so an empty string shows as '' while a missing value shows as
// "nothing". Maps and lists are named by kind only, which keeps messages short.
std::string found(const YAML::Node& node) {
    if (node.IsScalar()) return "'" + node.Scalar() + "'";
    return std::string(nodeKind(node));
}

[[noreturn]] void SceneTextReader::failAt(const YAML::Mark& mark, const std::string& message) const {
    bool known = !mark.is_null();
    throw AuthoringError(source_, known ? mark.line + 1 : 0, known ? mark.column + 1 : 0, message);
}

// Entries of a map, checked for duplicate and unknown keys.
std::vector<TextEntry> SceneTextReader::entries(const YAML::Node& map, const std::string& what,
                                                const std::vector<std::string>& allowed) const {
    // An empty value is not taken as an empty map here, unlike lists in expectList.
    if (!map.IsMap()) fail(map, "expected " + what + " as a map, found " + found(map));
    std::vector<TextEntry> out;
    std::set<std::string> seen;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!it->first.IsScalar())
            fail(it->first, "expected a key word in " + what + ", found " + found(it->first));
        std::string name = it->first.Scalar();
        if (!seen.insert(name).second) fail(it->first, "'" + name + "' is given twice in " + what);
        // An empty allowed list means that any key is accepted; the check for duplicates still
        // applies.
        if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            fail(it->first, "unknown key '" + name + "' in " + what + suggestion(name, allowed) +
                                "; expected one of: " + joined(allowed));
        // Entries keep the order of the text. The key node is kept beside its name so that later
        // errors can point at the key itself.
        out.push_back({it->first, it->second, name});
    }
    return out;
}

// The pointer leads into the caller's vector, so it is valid only while that vector lives and is
// not changed. Null means that the key was not given.
const TextEntry* SceneTextReader::lookup(const std::vector<TextEntry>& entries, std::string_view name) {
    for (const auto& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// The reference returned belongs to the entries vector, so callers must keep that vector in a
// variable while they use it. The map is passed only to give the error a position, since a missing
// key has none.
const YAML::Node& SceneTextReader::required(const std::vector<TextEntry>& entries, const YAML::Node& map,
                                            std::string_view name, const std::string& what) const {
    const TextEntry* e = lookup(entries, name);
    if (!e) fail(map, what + " needs '" + std::string(name) + "'");
    return e->value;
}

// A key left empty (`connections:`) counts as an empty list.
void SceneTextReader::expectList(const YAML::Node& node, const std::string& what) const {
    // Callers can go on to size() or a loop after this: an empty node has size 0 and yields no
    // items.
    if (!node.IsSequence() && !node.IsNull())
        fail(node, "expected " + what + " as a list, found " + found(node));
}

// Takes a plain number or {bits: 0x...}. The bits form exists for values that decimal text cannot
// carry exactly, such as a NaN with a particular payload.
float SceneTextReader::floatValue(const YAML::Node& node, const std::string& what) const {
    if (node.IsMap()) {
        auto e = entries(node, what + " written as bits", {"bits"});
        const YAML::Node& bits = required(e, node, "bits", what);
        auto v = bits.IsScalar() ? parseUint32(bits.Scalar()) : std::nullopt;
        if (!v)
            fail(bits, "expected the float's 32 bits as a hex number like 0x7fc00001, found " + found(bits));
        return bitsToFloat(*v);
    }
    auto v = node.IsScalar() ? parseFloat(node.Scalar()) : std::nullopt;
    if (!v) fail(node, "expected a number for " + what + ", found " + found(node));
    return *v;
}

int32_t SceneTextReader::intValue(const YAML::Node& node, const std::string& what) const {
    auto v = node.IsScalar() ? parseInt32(node.Scalar()) : std::nullopt;
    if (!v) fail(node, "expected a whole number (int32) for " + what + ", found " + found(node));
    return *v;
}

uint32_t SceneTextReader::colorValue(const YAML::Node& node, const std::string& what) const {
    // The text must be quoted in the scene, because YAML reads an unquoted # after a space as the
    // start of a comment, and the value then arrives as an empty node.
    if (node.IsScalar() && !node.Scalar().empty() && node.Scalar()[0] == '#') {
        std::string hex = node.Scalar().substr(1);
        // Length and digits are checked before parsing, so that "0x" is only ever put before six
        // or eight pure hex digits.
        auto v = (hex.size() == 6 || hex.size() == 8) &&
                         hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos
                     ? parseUint32("0x" + hex)
                     : std::nullopt;
        if (!v)
            fail(node,
                 "expected a colour as \"#rrggbb\" or \"#rrggbbaa\" for " + what + ", found " + found(node));
        // Six digits mean an opaque colour. "#ff8000" becomes 0xff8000ff here, and the byte
        // reversal below gives 0xff0080ff.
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
        // Channel k lands in byte k, the same layout as the hex form: [255, 128, 0, 255] also
        // gives 0xff0080ff.
        packed |= uint32_t(c) << (8 * k);
    }
    return packed;
}

// Three spellings lead to the stored bytes: a plain scalar picks its encoding by content, {utf8:
// ...} forces UTF-8 with the mark in front, and {base64: ...} gives the bytes directly. An empty
// node is an empty text.
std::string SceneTextReader::textValue(const YAML::Node& node, const std::string& what) const {
    std::string text;
    if (node.IsNull()) return text;
    if (node.IsMap()) {
        auto e = entries(node, what + " written as {utf8: text} or {base64: bytes}", {"utf8", "base64"});
        if (lookup(e, "utf8") && lookup(e, "base64")) fail(node, what + " takes utf8 or base64, not both");
        if (const auto* utf8 = lookup(e, "utf8")) {
            // Stored as UTF-8 even where Windows-1252 would hold it.
            if (!utf8->value.IsScalar() || !isValidUtf8(utf8->value.Scalar()))
                fail(utf8->value, "expected text for " + what + ", found " + found(utf8->value));
            text = std::string(kUtf8Mark) + utf8->value.Scalar();
        } else {
            // Reached when utf8 is absent, so an empty map is reported as needing base64.
            auto bytes = base64Bytes(required(e, node, "base64", what), what);
            text.assign(bytes.begin(), bytes.end());
        }
    } else if (node.IsScalar()) {
        // Scene text is UTF-8; the stored form is Windows-1252 where it
        // holds every character, else UTF-8 after a byte-order mark.
        text = node.Scalar();
        // A scalar that is not valid UTF-8 skips the conversion and keeps its bytes as they are.
        if (isValidUtf8(text)) text = encodeStoredText(decodeUtf8(text));
    } else {
        fail(node, "expected text for " + what + ", found " + found(node));
    }
    // Checked after all three forms have joined, since base64 and escapes in a quoted scalar can
    // both produce a zero byte.
    if (text.find('\0') != std::string::npos) fail(node, "the text of " + what + " cannot hold a zero byte");
    return text;
}

std::vector<uint8_t> SceneTextReader::base64Bytes(const YAML::Node& node, const std::string& what) const {
    auto bytes = node.IsScalar() ? decodeBase64(node.Scalar()) : std::nullopt;
    if (!bytes) fail(node, "expected base64 text for " + what + ", found " + found(node));
    return *bytes;
}

// A word is stored as its index in kInterpolation, so the order of that table is part of the file
// format. A number from 0 to 255 is also accepted, which lets text carry kinds that have no word.
uint8_t SceneTextReader::interpolation(const YAML::Node& node) const {
    if (node.IsScalar())
        for (size_t k = 0; k < std::size(voc::kInterpolation); ++k)
            if (node.Scalar() == voc::kInterpolation[k]) return static_cast<uint8_t>(k);
    auto v = node.IsScalar() ? parseInt32(node.Scalar()) : std::nullopt;
    if (!v || *v < 0 || *v > 255)
        fail(node, "expected an interpolation kind: linear, smooth, hold or flat, found " + found(node));
    return static_cast<uint8_t>(*v);
}

// Only the words are accepted here, not numbers. The index in kOutsideMode is the stored value, so
// reordering that table would change what scenes compile to.
int32_t SceneTextReader::outsideMode(const YAML::Node& node) const {
    if (node.IsScalar())
        for (size_t k = 0; k < std::size(voc::kOutsideMode); ++k)
            if (node.Scalar() == voc::kOutsideMode[k]) return static_cast<int32_t>(k);
    fail(node, "expected constant, cycle, cycleWithOffset or oscillate, found " + found(node));
}

CurveRecord SceneTextReader::curve(const YAML::Node& node, const std::string& what) const {
    auto e = entries(node, "the curve of " + what, {"before", "after", "kind", "keys"});
    CurveRecord c;
    if (auto* b = lookup(e, "before")) c.beforeMode = outsideMode(b->value);
    if (auto* a = lookup(e, "after")) c.afterMode = outsideMode(a->value);
    // The curve's kind is the default for both sides of every key, and index 0 applies when it is
    // left out. With "kind: hold" and a key that says "in: linear", that key gets linear on the
    // way in and hold on the way out.
    uint8_t kind = 0;
    if (auto* k = lookup(e, "kind")) kind = interpolation(k->value);
    const YAML::Node& keys = required(e, node, "keys", "the curve of " + what);
    expectList(keys, "the keys of " + what);
    // An empty "keys:" passes expectList as an empty list, so it has to be caught here.
    if (keys.size() == 0) fail(keys, "a curve needs at least one key");
    for (size_t i = 0; i < keys.size(); ++i) {
        const YAML::Node& k = keys[i];
        CurveKey key;
        key.inKind = key.outKind = kind;
        // The short form [time, value] leaves tension, continuity and bias at the CurveKey
        // defaults and takes both kinds from the curve.
        if (k.IsSequence()) {
            if (k.size() != 2)
                fail(k,
                     "expected a key as [time, value] or a map, found a list of " + std::to_string(k.size()));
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
CurveRecord SceneTextReader::constantCurve(float value) {
    // One key is enough. Its time, its kinds and the curve's outside modes stay at the record
    // defaults.
    CurveRecord c;
    CurveKey k;
    k.value = value;
    c.keys.push_back(k);
    return c;
}

std::vector<int32_t> SceneTextReader::intList(const YAML::Node& node, const std::string& what) const {
    expectList(node, what);
    std::vector<int32_t> out;
    for (const auto& item : node)
        out.push_back(intValue(item, what));
    return out;
}

// Every table is optional, and a missing key leaves its vector empty. Items are appended in text
// order, so an item's place in the text is its index in the record.
MeshRecord SceneTextReader::meshTable(const YAML::Node& node) const {
    auto e = entries(node, "a mesh",
                     {"positions", "normals", "tangents", "binormals", "colors", "uvs", "corners", "faces"});
    MeshRecord m;
    // One reader serves all the float tables: the element type of out fixes how many numbers an
    // item must have, so a table's width follows from MeshRecord and is not repeated here.
    auto vectors = [&](const char* key, auto& out) {
        const TextEntry* f = lookup(e, key);
        if (!f) return;
        expectList(f->value, std::string("mesh ") + key);
        for (const auto& item : f->value) {
            constexpr size_t n = std::tuple_size_v<typename std::decay_t<decltype(out)>::value_type>;
            if (!item.IsSequence() || item.size() != n)
                fail(item, "expected " + std::to_string(n) + " numbers, found " + found(item));
            typename std::decay_t<decltype(out)>::value_type v;
            for (size_t k = 0; k < n; ++k)
                v[k] = floatValue(item[k], key);
            out.push_back(v);
        }
    };
    vectors("positions", m.positions);
    vectors("normals", m.normals);
    vectors("tangents", m.tangents);
    vectors("binormals", m.binormals);
    vectors("uvs", m.uvs);
    if (const TextEntry* f = lookup(e, "colors")) {
        expectList(f->value, "mesh colors");
        for (const auto& item : f->value) {
            uint32_t c = colorValue(item, "a mesh colour");
            // Splits the packed colour with red in the lowest byte, as colorValue returns it:
            // "#ff8000" is stored as 255, 128, 0, 255.
            m.colours.push_back({uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
        }
    }
    if (const TextEntry* f = lookup(e, "corners")) {
        expectList(f->value, "mesh corners");
        for (const auto& item : f->value) {
            auto ce =
                entries(item, "a mesh corner", {"position", "normal", "tangent", "binormal", "color", "uvs"});
            // An attribute the text leaves out keeps the MeshCorner default, so changing those
            // defaults changes the meaning of existing scenes.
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
    if (const TextEntry* f = lookup(e, "faces")) {
        expectList(f->value, "mesh faces");
        // A face is a plain list of whole numbers of any length, so triangles, quads and larger
        // faces can be mixed.
        for (const auto& item : f->value)
            m.faces.push_back(intList(item, "a face"));
    }
    return m;
}

} // namespace lantern
