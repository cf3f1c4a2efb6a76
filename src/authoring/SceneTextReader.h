#pragma once
// Reading the values of scene text from YAML nodes: numbers, colours,
// text, curves and mesh tables, each checked, with errors that name the
// line and column of the node and say what was expected. The compiler
// reads the scene's structure; this reads what sits in it.

#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "core/AnimationOperator.h"
#include "core/MeshRecord.h"

namespace lantern {

// One key of a YAML map, with the key node for messages.
struct TextEntry {
    YAML::Node key;
    YAML::Node value;
    std::string name;
};

// " (did you mean 'x'?)" for a near miss among candidates, else "".
std::string suggestion(std::string_view word, const std::vector<std::string>& candidates);
// "a, b, c", or "(none)".
std::string joined(const std::vector<std::string>& words);
// How a node reads in a message: "'text'", "a list", "nothing".
std::string found(const YAML::Node& node);

class SceneTextReader {
  public:
    explicit SceneTextReader(std::string sourceName) : source_(std::move(sourceName)) {}

    // Throw AuthoringError at the node (or mark).
    [[noreturn]] void failAt(const YAML::Mark& mark, const std::string& message) const;
    [[noreturn]] void fail(const YAML::Node& node, const std::string& message) const {
        failAt(node.Mark(), message);
    }

    // The entries of a map, refusing duplicate keys and, when `allowed` is
    // not empty, keys outside it.
    std::vector<TextEntry> entries(const YAML::Node& map, const std::string& what,
                                   const std::vector<std::string>& allowed = {}) const;
    static const TextEntry* lookup(const std::vector<TextEntry>& entries, std::string_view name);
    const YAML::Node& required(const std::vector<TextEntry>& entries, const YAML::Node& map,
                               std::string_view name, const std::string& what) const;
    // A list; a key left empty (`connections:`) counts as an empty one.
    void expectList(const YAML::Node& node, const std::string& what) const;

    // A number, or {bits: 0x...} for an exact bit pattern.
    float floatValue(const YAML::Node& node, const std::string& what) const;
    int32_t intValue(const YAML::Node& node, const std::string& what) const;
    std::vector<int32_t> intList(const YAML::Node& node, const std::string& what) const;
    // "#rrggbb", "#rrggbbaa" or [r, g, b, a]; packed with red in the low byte.
    uint32_t colorValue(const YAML::Node& node, const std::string& what) const;
    // The stored bytes of a text: scene text (UTF-8) as Windows-1252 where it
    // holds every character, else as UTF-8 after a byte-order mark;
    // {utf8: ...} for the second form whatever the characters, {base64: ...}
    // for bytes as they are. Never a zero byte.
    std::string textValue(const YAML::Node& node, const std::string& what) const;
    std::vector<uint8_t> base64Bytes(const YAML::Node& node, const std::string& what) const;

    // A map with `keys` is a curve.
    static bool isCurve(const YAML::Node& node) { return node.IsMap() && node["keys"]; }
    CurveRecord curve(const YAML::Node& node, const std::string& what) const;
    // The curve a plain number stands for inside an animated vector.
    static CurveRecord constantCurve(float value);

    // The inline table of an embedded mesh.
    MeshRecord meshTable(const YAML::Node& node) const;

  private:
    uint8_t interpolation(const YAML::Node& node) const;
    int32_t outsideMode(const YAML::Node& node) const;

    std::string source_;
};

} // namespace lantern
