// Hand-written scene text: what each form compiles to, and the errors a
// demo maker gets, with their line and column.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AuthoringFixtures.h"
#include "TestKit.h"
#include "authoring/AuthoringError.h"
#include "authoring/SceneCompiler.h"
#include "authoring/TypeFacts.h"

using namespace lantern;
namespace fs = std::filesystem;

namespace {

// The source name is what puts `scene.yaml:` in front of messages. No asset folder is set, so a
// scene compiled this way cannot name files.
CompiledScene compileText(const std::string& text) {
    CompileOptions options;
    options.sourceName = "scene.yaml";
    return compileScene(text, options);
}

// Finds a parameter by its name in the type table, whose order the record's parameters share. An
// unknown name marks the test as failed but still returns 0, so the test runs on with the first
// parameter.
int paramIndex(int32_t typeId, const std::string& name) {
    const auto& params = findOperatorType(typeId)->params;
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name == name) return static_cast<int>(i);
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

// Returns a reference into `op`, so the operator must outlive its use.
const ParamRecord& param(const OperatorRecord& op, const std::string& name) {
    return op.params[paramIndex(op.typeId, name)];
}

// Only AuthoringError is caught; any other exception escapes and fails the test. The text returned
// on success matches no expected message, so a missing error shows up as a plain mismatch.
std::string errorOf(const std::string& text, const CompileOptions& options) {
    try {
        compileScene(text, options);
    } catch (const AuthoringError& e) {
        return e.what();
    }
    return "(compiled without error)";
}

std::string errorOf(const std::string& text) {
    CompileOptions options;
    options.sourceName = "scene.yaml";
    return errorOf(text, options);
}

} // namespace

// One scene uses many of the written forms at once, and the checks below go through its five roots
// by index. `level` is a child of `clamp`, so it is not a root of its own.
TEST(Compiler, HandWrittenFormsBecomeTheirRecords) {
    CompiledScene c = compileText(R"(
operators:
  - type: Clamp
    name: clamp
    upper: {ref: level}
    children:
      - type: FloatOperator
        name: level
        value: 0.25
  - type: Canvas
    width: 64
    height: 0x20
    fill: "#ff8000"
  - type: Noise
    outputRange:
      - -1
      - before: cycle
        after: oscillate
        kind: smooth
        keys:
          - [0, 0]
          - {time: 1, value: 2, tension: -0.5, in: hold, out: flat}
  - type: StringOperator
    value: {base64: aGk=}
  - type: Canvas
    fill: [255, 128, 0, 255]
connections:
  - {source: level, target: clamp}
tracks:
  - clips:
      - {target: clamp, start: 1, end: 2.5}
)");
    const auto& roots = c.scene.main.roots;
    ASSERT_EQ(roots.size(), 5u);
    // Items are numbered parent first, so `clamp` is 1 and its child `level` is 2. The unnamed
    // operators take numbers as well but do not appear in this map.
    EXPECT_EQ(c.mainItems, (std::map<std::string, int32_t>{{"clamp", 1}, {"level", 2}}));

    const OperatorRecord& clamp = roots[0];
    // `lower` is not written in the text, so it must hold the default of its type; 78 is the table
    // id of Clamp.
    EXPECT_EQ(param(clamp, "lower").words,
              typeFacts(*findOperatorType(78)).defaults[paramIndex(78, "lower")].words);
    EXPECT_EQ(param(clamp, "upper").mode, kConnected);
    // The reference stands before the operator it names, so names can only be resolved once the
    // operators are known. The record keeps the item number, not the name.
    EXPECT_EQ(param(clamp, "upper").source, 2);
    ASSERT_EQ(clamp.children.size(), 1u);
    EXPECT_EQ(clamp.children[0].params[0].words, std::vector<uint32_t>{floatToBits(0.25f)});

    // Width and height are stored in the extras instead of the parameters, in the order of the
    // type's fields; 0x20 is read as 32.
    EXPECT_EQ(roots[1].extras, (std::vector<int32_t>{64, 32}));
    // Text order r, g, b; the record's low byte is red; alpha defaults to ff.
    EXPECT_EQ(param(roots[1], "fill").words, std::vector<uint32_t>{0xFF0080FFu});
    // The list form [255, 128, 0, 255] must pack to the same word as the hex text.
    EXPECT_EQ(param(roots[4], "fill").words, std::vector<uint32_t>{0xFF0080FFu});

    const ParamRecord& range = param(roots[2], "outputRange");
    // One curve in the list is enough to animate the whole parameter, so the plain -1 beside it
    // turns into a curve with one key.
    ASSERT_EQ(range.mode, kAnimated);
    ASSERT_EQ(range.curves.size(), 2u);
    ASSERT_EQ(range.curves[0].keys.size(), 1u); // a bare number holds still
    EXPECT_EQ(range.curves[0].keys[0].value, -1.0f);
    const CurveRecord& curve = range.curves[1];
    // `cycle` is stored as 1 and `oscillate` as 3.
    EXPECT_EQ(curve.beforeMode, 1);
    EXPECT_EQ(curve.afterMode, 3);
    ASSERT_EQ(curve.keys.size(), 2u);
    // The curve's own `kind: smooth` applies to both sides of each key that does not say
    // otherwise, so the short key [0, 0] gets 1 twice. The second key overrides it with hold, 2,
    // and flat, 3.
    EXPECT_EQ(curve.keys[0].inKind, 1);
    EXPECT_EQ(curve.keys[0].outKind, 1);
    EXPECT_EQ(curve.keys[1].time, 1.0f);
    EXPECT_EQ(curve.keys[1].value, 2.0f);
    EXPECT_EQ(curve.keys[1].tension, -0.5f);
    EXPECT_EQ(curve.keys[1].inKind, 2);
    EXPECT_EQ(curve.keys[1].outKind, 3);

    // The base64 form is decoded before it is stored, so the record holds the two letters
    // themselves.
    EXPECT_EQ(roots[3].params[0].text, "hi");

    ASSERT_EQ(c.scene.main.connections.size(), 1u);
    EXPECT_EQ(c.scene.main.connections[0].source, 2);
    EXPECT_EQ(c.scene.main.connections[0].target, 1);
    EXPECT_EQ(c.scene.main.connections[0].position, INT32_MAX); // appended after every input
    ASSERT_EQ(c.scene.tracks.size(), 1u);
    EXPECT_EQ(c.scene.tracks[0][0].target, 1);
    EXPECT_EQ(c.scene.tracks[0][0].end, 2.5f);
    // The clip gives neither offset nor scale; 0 and 1 are what they become when left out.
    EXPECT_EQ(c.scene.tracks[0][0].offset, 0.0f);
    EXPECT_EQ(c.scene.tracks[0][0].scale, 1.0f);

    // The file really loads this way: parse what was written.
    SceneFile parsed = parseScene(c.inflated());
    // Parsing and writing again must give the same bytes, which shows that the reader and the
    // writer agree on where each record ends.
    EXPECT_EQ(serializeScene(parsed), c.inflated());
}

// Three spellings of one tree are compared as inflated bytes, so a difference in any record shows
// up. The value is also written as 2, 2.0 and 2e0, which all must give the same float.
TEST(Compiler, SpellingsOfTheSameSceneGiveTheSameBytes) {
    const std::string nested = R"(
operators:
  - type: Add
    children:
      - type: Multiply
        children: [GlobalTime, {type: FloatOperator, value: 2}]
      - LocalTime
)";
    // The same trees written flat: each childrenFollow takes the next entries.
    const std::string flat = R"(
operators:
  - {type: Add, childrenFollow: 2}
  - {type: Multiply, childrenFollow: 2}
  - GlobalTime
  - {type: FloatOperator, value: 2.0}
  - LocalTime
)";
    // JSON goes through the same entry point, as it reads as YAML flow style. A bare string such
    // as "GlobalTime" is short for an operator with nothing but its type.
    const std::string json = R"({"operators": [{"type": "Add", "children": [
        {"type": "Multiply", "children": ["GlobalTime", {"type": "FloatOperator", "value": 2e0}]},
        "LocalTime"]}]})";
    auto bytes = compileText(nested).inflated();
    // childrenFollow counts direct children only. Add asks for two and gets Multiply first;
    // Multiply then takes GlobalTime and FloatOperator for itself, which leaves LocalTime as Add's
    // second child.
    EXPECT_EQ(compileText(flat).inflated(), bytes);
    EXPECT_EQ(compileText(json).inflated(), bytes);
    // Equal bytes alone could also come from three equally wrong trees, so the nesting is checked
    // once: Multiply must hold two children.
    EXPECT_EQ(parseScene(bytes).main.roots[0].children[0].children.size(), 2u);
}

// Each section numbers its items from 1 and keeps its own names, so `progress` and `main` can both
// be item 1.
TEST(Compiler, LoadingSectionHasItsOwnItemsAndNames) {
    CompiledScene c = compileText(R"(
loading:
  operators:
    - {type: FloatOperator, name: progress}
    - {type: Clamp, name: bar, lower: {ref: progress}}
  connections:
    - {source: progress, target: bar, position: 0}
operators:
  - {type: FloatOperator, name: main}
progressTotal: -3
)");
    ASSERT_TRUE(c.scene.loading);
    // The map sorts by name, so `bar` is listed first although it is the second item.
    EXPECT_EQ(c.loadingItems, (std::map<std::string, int32_t>{{"bar", 2}, {"progress", 1}}));
    EXPECT_EQ(c.mainItems, (std::map<std::string, int32_t>{{"main", 1}}));
    // A total given in the text is kept as written, even a negative one, and is not replaced by a
    // computed value.
    EXPECT_EQ(parseScene(c.inflated()).progressTotal, -3);
}

struct ErrorCase {
    // Printed when a case fails, to tell which row it was.
    const char* label;
    const char* text;
    const char* expected; // the whole message after "scene.yaml:"
};

TEST(Compiler, ErrorsNameTheLineColumnAndWhatWasExpected) {
    // Lines and columns count from 1. A wrong or repeated key is reported at the key, a bad value
    // at the value: in `  - {type: Clamp, lowr: 1}` the key starts at column 19, while in `  -
    // {type: FloatOperator, value: abc}` the position is 34, where `abc` begins. Something left
    // out has no place of its own, so the position is that of the map it is missing from. The
    // number 2147483648 is one more than an int32 can hold.
    const ErrorCase cases[] = {
        {"yaml syntax", "operators:\n  - [GlobalTime\n", "3:1: end of sequence flow not found"},
        {"two documents", "operators: []\n---\noperators: []\n",
         "3:1: expected one scene, found a second YAML document"},
        // The YAML reader's own multi-document loop never ended on these.
        {"stray comma", ",\n",
         "1:1: expected one scene, but the YAML reader cannot fit the text from here on into it (check the "
         "indentation and stray punctuation)"},
        {"item left of its map", "    operators: []\n  - GlobalTime\n",
         "2:3: expected one scene, but the YAML reader cannot fit the text from here on into it (check the "
         "indentation and stray punctuation)"},
        {"not a map", "- GlobalTime\n",
         "1:1: expected a scene: a map with 'operators' and the other sections, found a list"},
        {"unknown section", "operator: []\n",
         "1:1: unknown key 'operator' in the scene (did you mean 'operators'?); expected one of: loading, "
         "progressTotal, renderTargets, operators, emptyOperatorCount, connections, tracks, settings, "
         "trailingBytes"},
        {"unknown type", "operators:\n  - Cub\n", "2:5: unknown operator type 'Cub' (did you mean 'Cube'?)"},
        {"parameter-only type", "operators:\n  - type: IntOperator\n",
         "2:11: 'IntOperator' exists only as a parameter; use a parameter of its kind, or FloatOperator / "
         "StringOperator"},
        {"unknown parameter", "operators:\n  - {type: Clamp, lowr: 1}\n",
         "2:19: unknown parameter 'lowr' of Clamp (did you mean 'lower'?); expected one of: lower, upper"},
        {"duplicate key", "operators:\n  - {type: Clamp, lower: 1, lower: 2}\n",
         "2:29: 'lower' is given twice in an operator"},
        {"wrong arity", "operators:\n  - {type: Noise, outputRange: [1, 2, 3]}\n",
         "2:32: expected 'outputRange' as a list of 2 numbers (vec2), found a list of 3"},
        {"wrong kind", "operators:\n  - {type: FloatOperator, value: abc}\n",
         "2:34: expected a number for 'value', found 'abc'"},
        {"fraction for an int", "operators:\n  - {type: SwitchFloat, index: 1.5}\n",
         "2:32: expected a whole number (int32) for 'index', found '1.5'"},
        {"int out of range", "operators:\n  - {type: SwitchFloat, index: 2147483648}\n",
         "2:32: expected a whole number (int32) for 'index', found '2147483648'"},
        {"colour channel", "operators:\n  - {type: Canvas, fill: [0, 0, 300, 0]}\n",
         "2:33: expected a colour channel 0..255, found 300"},
        {"colour text", "operators:\n  - {type: Canvas, fill: \"#12345\"}\n",
         "2:26: expected a colour as \"#rrggbb\" or \"#rrggbbaa\" for 'fill', found '#12345'"},
        {"text animated", "operators:\n  - {type: StringOperator, value: {keys: [[0, 1]]}}\n",
         "2:35: 'value' is text and cannot be animated"},
        {"vector with one curve", "operators:\n  - {type: Noise, outputRange: {keys: [[0, 1]]}}\n",
         "2:32: 'outputRange' is a vec2: animate it with a list of 2 curves or numbers, one per component"},
        {"unsorted keys", "operators:\n  - {type: FloatOperator, value: {keys: [[1, 0], [1, 5]]}}\n",
         "2:50: expected key times in increasing order: this key is not later than the one before"},
        {"no keys", "operators:\n  - {type: FloatOperator, value: {keys: []}}\n",
         "2:41: a curve needs at least one key"},
        {"bad kind", "operators:\n  - {type: FloatOperator, value: {kind: curvy, keys: [[0, 1]]}}\n",
         "2:41: expected an interpolation kind: linear, smooth, hold or flat, found 'curvy'"},
        {"undefined name", "operators:\n  - {type: Clamp, name: clamp, lower: {ref: clmap}}\n",
         "2:45: no operator is named 'clmap' (did you mean 'clamp'?)"},
        {"duplicate name", "operators:\n  - {type: Add, name: a}\n  - {type: Sub, name: a}\n",
         "3:23: the name 'a' is used twice"},
        {"bad name", "operators:\n  - {type: Add, name: 2nd}\n",
         "2:23: expected a name of letters, digits, '_', '-' or '.', starting with a letter or '_', found "
         "'2nd'"},
        {"wrong source class",
         "operators:\n  - {type: StringOperator, name: t}\n  - {type: Clamp, lower: {ref: t}}\n",
         "3:32: 't' is a StringOperator, which cannot feed the float parameter 'lower': expected an operator "
         "whose "
         "value is a float"},
        {"wrong adapter",
         "operators:\n  - {type: Float3Adapter, name: v}\n  - {type: Noise, outputRange: {ref: v}}\n",
         "3:38: 'v' is a Float3Adapter, which cannot feed the vec2 parameter 'outputRange': expected a float "
         "adapter "
         "of 2 components, one input per component"},
        {"self reference", "operators:\n  - {type: Clamp, name: c, lower: {ref: c}}\n",
         "2:41: the reference to 'c' makes a cycle: c -> c"},
        {"reference cycle",
         "operators:\n  - {type: FloatOperator, name: a, value: {ref: b}}\n  - {type: FloatOperator, name: "
         "b, value: {ref: a}}\n",
         "3:49: the reference to 'a' makes a cycle: a -> b -> a"},
        {"cycle through a child",
         "operators:\n  - type: Clamp\n    name: c\n    children:\n      - {type: FloatOperator, value: "
         "{ref: c}}\n",
         "5:44: the reference to 'c' makes a cycle: c -> FloatOperator (line 5) -> c"},
        {"connection cycle",
         "operators:\n  - {type: Add, name: a, children: [{type: Sub, name: b}]}\nconnections:\n  - {source: "
         "a, target: b}\n",
         "4:5: the connection from 'a' to 'b' makes a cycle: a -> b -> a"},
        {"negative position",
         "operators: [{type: Add, name: a}, {type: Sub, name: b}]\nconnections:\n  - {source: a, target: b, "
         "position: -1}\n",
         "3:38: expected a position of 0 or more (the input index the source takes)"},
        {"cross-section reference",
         "loading:\n  operators: [{type: FloatOperator, name: p}]\noperators:\n  - {type: Clamp, lower: "
         "{ref: p}}\n",
         "4:32: 'p' is in the loading section; names are not shared between sections"},
        {"empty track", "operators: [{type: Add, name: a}]\ntracks:\n  - clips: []\n",
         "3:12: a track needs at least one clip"},
        {"settings incomplete", "operators: [{type: FloatOperator, name: f}]\nsettings: {samples: f}\n",
         "2:11: settings needs 'aspectRatio'"},
        {"audio target not an array",
         "operators: [{type: FloatOperator, name: f}]\nsettings: {samples: f, aspectRatio: f, msLinear: f, "
         "quality: f, "
         "vertexTextures: f, audioTarget: f}\n",
         "2:97: 'audioTarget' receives the music's samples: expected an array operator, found a "
         "FloatOperator"},
        {"png missing", "operators:\n  - type: ExternalBitmap\n",
         "2:5: ExternalBitmap needs 'png': a PNG file next to the scene, or {base64: ...}"},
        {"png not complete", "operators:\n  - {type: ExternalBitmap, png: {base64: aGk=}}\n",
         "2:33: expected a complete PNG image (signature through IEND chunk)"},
        {"asset without folder", "operators:\n  - {type: ExternalBitmap, png: logo.png}\n",
         "2:33: this scene text has no folder to read 'logo.png' from"},
        {"children both ways", "operators:\n  - {type: Add, children: [], childrenFollow: 1}\n",
         "2:31: give an operator's children either in 'children' or by 'childrenFollow', not both"},
        {"children follow past the end", "operators:\n  - {type: Add, childrenFollow: 2}\n  - GlobalTime\n",
         "2:33: childrenFollow: 2 but only 1 entries follow in this list"},
        {"raw mode that carries a value", "operators:\n  - {type: Clamp, lower: {rawMode: 1}}\n",
         "2:36: rawMode is for mode bytes that carry no value: 3..255, or 1 for a string; found 1"},
    };
    // A failed comparison does not stop the loop, so one run shows all the rows that differ.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.text), std::string("scene.yaml:") + c.expected) << c.label;
}

// Tests both sides of the limit: 9999 operators must compile and also load again, and one more
// must be refused.
TEST(Compiler, AtMost9999OperatorsPerSection) {
    std::string text = "operators:\n";
    for (int i = 0; i < 9999; ++i)
        text += "  - GlobalTime\n";
    EXPECT_EQ(parseScene(compileText(text).inflated()).main.roots.size(), 9999u);
    text += "  - LocalTime\n";
    EXPECT_EQ(errorOf(text), "scene.yaml:10001:5: more than 9999 operators in the main section");
}

// Sets up one file that may be read and a row of ways to name one that may not. Each refusal has
// its own message, so the test also shows which rule applied.
TEST(Compiler, FilesAreReadFromTheScenesFolderOnly) {
    test::ScratchFolder folder("assets");
    test::ScratchFolder outside("outside");
    auto png = test::tinyPng();
    folder.write("art/logo.png", png);
    outside.write("secret.png", png);
    // The path `link/secret.png` looks harmless as text, with no `..` and no leading slash. Only
    // following the link shows that it leaves the folder.
    fs::create_directory_symlink(outside.path(), folder.path() / "link");
    // A valid image with one extra byte behind it, to check that the whole file is used and not
    // just its readable start.
    std::vector<uint8_t> withTail = png;
    withTail.push_back(0);
    folder.write("tail.png", withTail);
    folder.write(".hidden.png", png);
    folder.write(".git/logo.png", png);
    // The visible name points to a hidden file in the same folder, so the hidden rule has to look
    // at the link's target as well as the name given.
    fs::create_symlink(folder.path() / ".hidden.png", folder.path() / "shown.png");
    {
        // Sparse: one byte past what a data file may inflate to.
        std::ofstream huge(folder.path() / "huge.png", std::ios::binary);
        // Seeking to the limit and writing one byte makes the file exactly one byte too long. The
        // skipped part takes no disk space where the file system supports holes.
        huge.seekp(std::streamoff(defaultInflateLimit()));
        huge.put('x');
    }

    auto sceneWith = [&](const std::string& name) {
        return "operators:\n  - {type: ExternalBitmap, png: " + name + "}\n";
    };
    CompileOptions options;
    options.sourceName = "scene.yaml";
    options.assetFolder = folder.path();
    // The allowed case comes first: a subfolder is fine, and the image reaches the record byte for
    // byte. Without it, refusing every file would pass the rest of the test.
    EXPECT_EQ(compileScene(sceneWith("art/logo.png"), options).scene.main.roots[0].png, png);

    // No `x.png` exists anywhere in this setup, yet its row expects the complaint about `..`, so
    // the path is judged before the file is looked for. The absolute path names a file that does
    // exist, so that refusal is about the form of the path.
    const std::pair<std::string, std::string> refused[] = {
        {"../outside/secret.png",
         "the file '../outside/secret.png' must lie inside the scene's folder ('..' is not allowed)"},
        {"art/../../x.png",
         "the file 'art/../../x.png' must lie inside the scene's folder ('..' is not allowed)"},
        {(outside.path() / "secret.png").string(),
         "the file '" + (outside.path() / "secret.png").string() +
             "' must be given relative to the scene's folder, not as an absolute path"},
        {"link/secret.png",
         "the file 'link/secret.png' leads outside the scene's folder through a symbolic link"},
        {"missing.png", "the file 'missing.png' does not exist next to the scene"},
        {"art", "the file 'art' is not a regular file"},
        {"tail.png", "the PNG has 1 bytes after its IEND chunk"},
        {".hidden.png",
         "the file '.hidden.png' is hidden (a name starting with a dot); hidden files are not read"},
        {".git/logo.png",
         "the file '.git/logo.png' is hidden (a name starting with a dot); hidden files are not read"},
        {"shown.png",
         "the file 'shown.png' is hidden (a name starting with a dot); hidden files are not read"},
        {"huge.png", "'huge.png' is larger than the 128 MiB a data file may hold (--max-inflated raises it)"},
    };
    for (const auto& [name, message] : refused)
        EXPECT_EQ(errorOf(sceneWith(name), options), "scene.yaml:2:33: " + message) << name;
}

// Unlike compileText, this call gets only a path: it takes the folder for assets from the scene
// file's own location, and the name for messages from its path.
TEST(Compiler, CompileSceneFileReadsAssetsNextToTheFile) {
    test::ScratchFolder folder("scenefile");
    folder.write("logo.png", test::tinyPng());
    folder.write("quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    folder.write("scene.yaml", "operators:\n  - {type: ExternalBitmap, png: logo.png}\n"
                               "  - {type: ExternalMesh, mesh: quad.obj}\n");
    CompiledScene c = compileSceneFile(folder.path() / "scene.yaml");
    EXPECT_EQ(c.scene.main.roots[0].png, test::tinyPng());
    ASSERT_TRUE(c.scene.main.roots[1].mesh);
    // OBJ counts from 1 and the records from 0, so `f 1 2 3 4` becomes 0, 1, 2, 3. The quad stays
    // one face of four corners and is not split into triangles.
    EXPECT_EQ(c.scene.main.roots[1].mesh->faces, (std::vector<std::vector<int32_t>>{{0, 1, 2, 3}}));

    folder.write("bad.yaml", "operators:\n  - {type: ExternalMesh, mesh: quad.obj, extra: 1}\n");
    try {
        compileSceneFile(folder.path() / "bad.yaml");
        // Reached only if nothing was thrown; it fails the test, which would otherwise pass
        // without checking anything.
        FAIL();
    } catch (const AuthoringError& e) {
        // File, line and column can also be read one by one, so a caller need not take the message
        // apart.
        EXPECT_EQ(e.file(), (folder.path() / "bad.yaml").string());
        EXPECT_EQ(e.line(), 2);
        EXPECT_EQ(e.column(), 42); // the unknown key
    }
}

// Writes a mesh directly in the text, with each list filled. The three corners differ in what they
// leave out, so defaults and given values are checked side by side.
TEST(Compiler, InlineMeshTableTakesEveryRecordField) {
    CompiledScene c = compileText(R"(
operators:
  - type: ExternalMesh
    mesh:
      positions: [[0, 0, 0], [1, 0, 0], [0, 1, 0]]
      normals: [[0, 0, 1]]
      tangents: [[1, 0, 0]]
      binormals: [[0, 1, 0]]
      colors: ["#ff000080", [0, 255, 0, 255]]
      uvs: [[0, 0], [1, 1]]
      corners:
        - {position: 0, uvs: [0]}
        - {position: 1, normal: 0, tangent: 0, binormal: 0, color: 1, uvs: [1]}
        - {position: 2, uvs: [0]}
      faces: [[0, 1, 2]]
)");
    const MeshRecord& m = *c.scene.main.roots[0].mesh;
    EXPECT_EQ(m.positions.size(), 3u);
    // Mesh colours stay four separate bytes in the order red, green, blue, alpha, unlike the
    // packed word of a colour parameter. In #ff000080 the last pair is alpha, 0x80 or 128.
    EXPECT_EQ(m.colours[0], (std::array<uint8_t, 4>{255, 0, 0, 128}));
    EXPECT_EQ(m.colours[1], (std::array<uint8_t, 4>{0, 255, 0, 255}));
    ASSERT_EQ(m.corners.size(), 3u);
    // Index 0 is a real entry, so a corner without a tangent needs a value that cannot be an
    // index. Corner 1 gives 0 and must keep it.
    EXPECT_EQ(m.corners[0].tangent, -1); // unset tangents and binormals mean none
    EXPECT_EQ(m.corners[1].tangent, 0);
    EXPECT_EQ(m.corners[1].colour, 1);
    EXPECT_EQ(m.corners[1].uvs, std::vector<int32_t>{1});
}

// A data file whose first number is 465144 is read as one with a loading section. A scene without
// one must therefore never start with that total, even when its size happens to lead there.
TEST(Compiler, AMainSectionNeverStartsWithTheLoadingScreenMarker) {
    // 34 bytes of records around the string put the usual total at exactly
    // the marker, 465144.
    std::string text = "operators:\n  - {type: StringOperator, value: " + std::string(465110, 'a') + "}\n";
    // 465110 letters and 34 other bytes add up to 465144, so the usual total would hit the marker
    // exactly.
    SceneFile back = parseScene(compileText(text).inflated());
    EXPECT_FALSE(back.loading);
    // The writer steps one below the marker, and the file still loads as a main section with its
    // single operator.
    EXPECT_EQ(back.progressTotal, 465143);
    EXPECT_EQ(back.main.roots.size(), 1u);

    // A total the author wrote is not quietly changed like the computed one; it is refused, at the
    // value in column 16.
    EXPECT_EQ(errorOf("progressTotal: 465144\n"), "scene.yaml:1:16: a progressTotal of 465144 without a "
                                                  "loading section would read as the start of one");
    // With a loading section, even an empty one, the same total is accepted, since the file then
    // does start with such a section.
    EXPECT_NO_THROW(compileText("progressTotal: 465144\nloading: {}\n"));
}
