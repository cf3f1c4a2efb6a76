// The authoring format's promise: any valid data.bin decompiles to text
// that compiles back to exactly its bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "AuthoringFixtures.h"
#include "authoring/AuthoringError.h"
#include "authoring/SceneCompiler.h"
#include "authoring/SceneDecompiler.h"
#include "authoring/TypeFacts.h"

using namespace lantern;

namespace {

std::string decompileBytes(const std::vector<uint8_t>& inflated) {
    return decompileDataBin(compressScene(inflated), "fixture.bin");
}

CompiledScene compileText(const std::string& text) {
    CompileOptions options;
    options.sourceName = "fixture.yaml";
    return compileScene(text, options);
}

// Bytes -> text -> bytes; also checks that the text is a fixed point.
void expectRoundTrip(const std::vector<uint8_t>& inflated, const std::string& label) {
    std::string text = decompileBytes(inflated);
    std::vector<uint8_t> again;
    try {
        // The inflated bytes are compared, not the packed file, so the result does not depend on
        // how the compressor packs them.
        again = compileText(text).inflated();
    } catch (const AuthoringError& e) {
        FAIL() << label << ": " << e.what() << "\n" << text;
    }
    // Equal sizes must be settled first: the std::mismatch below is given no end for the second
    // range and would read past a shorter one.
    ASSERT_EQ(again.size(), inflated.size()) << label << "\n" << text;
    if (again != inflated) {
        size_t at = static_cast<size_t>(std::mismatch(again.begin(), again.end(), inflated.begin()).first -
                                        again.begin());
        FAIL() << label << ": first differing byte at offset " << at << "\n" << text;
    }
    EXPECT_EQ(decompileBytes(again), text) << label;
}

// Fills one parameter per entry of the type's row and one zero per extra field, so the record is
// complete before a test alters it. The type id must exist in the table, since the lookup result
// is dereferenced unchecked.
OperatorRecord withDefaults(int32_t typeId) {
    OperatorRecord op;
    op.typeId = typeId;
    const OperatorType& type = *findOperatorType(typeId);
    op.params = typeFacts(type).defaults;
    op.extras.assign(type.extraFields.size(), 0);
    return op;
}

int paramIndex(int32_t typeId, const std::string& name) {
    const auto& params = findOperatorType(typeId)->params;
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name == name) return static_cast<int>(i);
    // FAIL() cannot be used in a function that returns a value. This marks the test as failed and
    // lets it run on with index 0.
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

} // namespace

TEST(RoundTrip, RandomScenesOfEveryTypeCompileBackByteIdentical) {
    // Which modes each kind was seen in, to keep the fixture honest.
    std::map<ParamKind, std::set<int>> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SceneFile scene = test::RandomScene(seed).scene();
        // A std::function, because the lambda has to call itself to reach operators nested at any
        // depth.
        std::function<void(const OperatorRecord&)> note = [&](const OperatorRecord& op) {
            const auto& specs = findOperatorType(op.typeId)->params;
            // Mode bytes from 3 upwards share one bucket: a stored 200 is noted as 3, so four
            // buckets cover every possible mode.
            for (size_t i = 0; i < specs.size(); ++i)
                seen[specs[i].kind].insert(std::min<int>(op.params[i].mode, 3));
            for (const auto& c : op.children)
                note(c);
        };
        for (const auto& r : scene.main.roots)
            note(r);
        std::vector<uint8_t> bytes = serializeScene(scene);
        ASSERT_NO_THROW(parseScene(bytes)) << "seed " << seed;
        expectRoundTrip(bytes, "seed " + std::to_string(seed));
        // Stops at the first bad seed, so the output holds one scene's text instead of up to
        // forty.
        if (HasFailure()) return;
    }
    // Without this check the generator could stop producing some mode of some kind and the round
    // trips above would still pass while testing less.
    for (ParamKind kind :
         {ParamKind::Float, ParamKind::Int, ParamKind::String, ParamKind::Color, ParamKind::Vector2Float,
          ParamKind::Vector2Int, ParamKind::Vector3Float, ParamKind::Vector3Int, ParamKind::Vector4Float})
        EXPECT_EQ(seen[kind], (std::set<int>{0, 1, 2, 3})) << paramKindName(kind);
}

TEST(RoundTrip, DeepTreesContinueFlatAndStillCompileBack) {
    // A chain deeper than any YAML reader nests: the most operators a
    // section may hold, each the child of the one before.
    SceneFile scene;
    OperatorRecord chain = withDefaults(14);
    // Starts at 1 because the leaf already exists: the loop adds kMaxOperatorsPerSection - 1
    // parents, which brings the section exactly to its limit.
    for (int i = 1; i < kMaxOperatorsPerSection; ++i) {
        OperatorRecord parent = withDefaults(i % 2 ? 14 : 99);
        // The chain is moved into its new parent and the parent back into chain, so no round
        // copies the tree built so far.
        parent.children.push_back(std::move(chain));
        chain = std::move(parent);
    }
    scene.main.roots.push_back(std::move(chain));
    std::vector<uint8_t> bytes = serializeScene(scene);
    std::string text = decompileBytes(bytes);
    // Proves that the flat form was really used; a round trip alone would also pass if the text
    // had simply nested.
    EXPECT_NE(text.find("childrenFollow: 1"), std::string::npos);
    expectRoundTrip(bytes, "deep chain");
}

TEST(RoundTrip, StoredRaritiesSurvive) {
    SceneFile scene;
    scene.loading.emplace();
    scene.loading->emptyRootCount = -7;
    scene.main.emptyRootCount = -1;
    scene.trailing = {9, 9, 9};
    std::vector<uint8_t> bytes = serializeScene(scene);
    expectRoundTrip(bytes, "negative empty counts and trailing bytes");
    SceneFile emptyLoading;
    emptyLoading.loading.emplace();
    expectRoundTrip(serializeScene(emptyLoading), "an empty loading section");

    // Progress totals the writer would not choose, negative ones included.
    size_t at = bytes.size() - 3 - 24; // the main section's first number
    for (int32_t total : {0, 1234, -5, INT32_MIN}) {
        std::vector<uint8_t> patched = bytes;
        std::memcpy(patched.data() + at, &total, 4);
        // Confirms that the patch landed on the progress total and not on a neighbouring number,
        // which might round trip just as well.
        ASSERT_EQ(parseScene(patched).progressTotal, total);
        expectRoundTrip(patched, "progress total " + std::to_string(total));
    }
}

TEST(RoundTrip, DecompiledTextUsesPlainFormsAndDerivedNames) {
    SceneFile scene;
    OperatorRecord value = withDefaults(14);
    CurveRecord curve;
    curve.afterMode = 1;
    for (auto [t, v] : {std::pair{0.0f, 0.0f}, {2.0f, 0.1f}}) {
        CurveKey k;
        k.time = t, k.value = v, k.inKind = k.outKind = 1;
        curve.keys.push_back(k);
    }
    // Only the second key gets a tension, so the expected text shows both spellings: the short
    // pair [0, 0] and the map with named fields.
    curve.keys[1].tension = 0.5f;
    value.params = {ParamRecord::animated({curve})};

    OperatorRecord clamp = withDefaults(78);
    clamp.params[paramIndex(78, "upper")] = ParamRecord::connected(1);
    clamp.children.push_back(withDefaults(24));

    OperatorRecord text = withDefaults(104);
    text.params = {ParamRecord::constantText("two\nlines")};

    OperatorRecord canvas = withDefaults(18);
    canvas.extras = {256, 128};
    canvas.params[paramIndex(18, "fill")] = ParamRecord::constantColor(0xFF0080FFu); // r ff, g 80, b 00, a ff

    OperatorRecord noise = withDefaults(11);
    // Negative zero equals zero when compared as a float but has other bits, so the text must keep
    // its sign.
    noise.params[paramIndex(11, "outputRange")] = ParamRecord::constantFloats({-0.0f, 1e20f});

    OperatorRecord array = withDefaults(75);
    array.params[paramIndex(75, "count")] = ParamRecord::constantInts({-3});

    // This order gives the item numbers used below: value 1, clamp 2, its GlobalTime child 3, text
    // 4, canvas 5, noise 6, array 7.
    scene.main.roots = {value, clamp, text, canvas, noise, array};
    scene.main.connections = {{2, 1, 0}};
    // The first clip's offset 0 and scale 1 are left out of the expected text, while the second
    // clip's -10 and 2 are written.
    scene.tracks = {{{2, 0, 10, 0, 1}, {7, 10, 20.5f, -10, 2}}};
    scene.settings = {1, 1, 1, 1, 1, 7};

    // Only operators that something refers to get a name, so items 1, 2 and 7 have one. Values at
    // their defaults are left out, which shrinks GlobalTime to its bare type.
    const std::string expected = R"(# lantern scene: 'lantern compile' turns this text into a data.bin
operators:
  - type: FloatOperator
    name: floatOperator1
    value:
      after: cycle
      kind: smooth
      keys:
        - [0, 0]
        - {time: 2, value: 0.1, tension: 0.5}
  - type: Clamp
    name: clamp1
    upper: {ref: floatOperator1}
    children:
      - GlobalTime
  - type: StringOperator
    value: "two\nlines"
  - type: Canvas
    width: 256
    height: 128
    fill: "#ff8000ff"
  - type: Noise
    outputRange: [-0, 1e+20]
  - type: ArrayConstant
    name: arrayConstant1
    count: -3
connections:
  - {source: floatOperator1, target: clamp1, position: 0}
tracks:
  - clips:
      - {target: clamp1, start: 0, end: 10}
      - {target: arrayConstant1, start: 10, end: 20.5, offset: -10, scale: 2}
settings:
  samples: floatOperator1
  aspectRatio: floatOperator1
  msLinear: floatOperator1
  quality: floatOperator1
  vertexTextures: floatOperator1
  audioTarget: arrayConstant1
)";
    std::vector<uint8_t> bytes = serializeScene(scene);
    EXPECT_EQ(decompileBytes(bytes), expected);
    expectRoundTrip(bytes, "plain forms");
}

TEST(RoundTrip, DerivedNamesAreUniqueAcrossSectionsAndDigitEndings) {
    SceneFile scene;
    scene.loading.emplace();
    scene.loading->roots = {withDefaults(14)};
    // Twenty-one of them, so that the last is perlinNoise21. A first PerlinNoise2 numbered without
    // a separator would get that same name, hence the underscore in perlinNoise2_1.
    for (int i = 0; i < 21; ++i)
        scene.main.roots.push_back(withDefaults(90)); // PerlinNoise
    scene.main.roots.push_back(withDefaults(59));     // PerlinNoise2
    scene.main.roots.push_back(withDefaults(14));
    DerivedNames names = deriveNames(scene);
    EXPECT_EQ(names.loading[0], "floatOperator1");
    EXPECT_EQ(names.main[20], "perlinNoise21");
    EXPECT_EQ(names.main[21], "perlinNoise2_1");
    // The number is 2 because the loading section's operator already took floatOperator1: both
    // sections share one set of names.
    EXPECT_EQ(names.main[22], "floatOperator2");
}

TEST(RoundTrip, ADanglingParameterSourceIsRefusedWithItsPlace) {
    SceneFile scene;
    OperatorRecord clamp = withDefaults(78);
    // The scene holds a single item, so 5 points at nothing and the message gives the valid range
    // as 1..1.
    clamp.params[paramIndex(78, "lower")] = ParamRecord::connected(5);
    scene.main.roots = {clamp};
    try {
        decompileBytes(serializeScene(scene));
        FAIL() << "expected an error";
    } catch (const AuthoringError& e) {
        EXPECT_STREQ(
            e.what(),
            "fixture.bin: main section, item 1 (Clamp): parameter 'lower' names item 5, expected 1..1");
    }
}

TEST(RoundTrip, TextSurvivesEveryCharacterYamlTreatsSpecially) {
    // Line breaks and marks that YAML treats apart, control characters, quotes and indicators,
    // words a reader could take for null or a number, and last three byte sequences that are not
    // valid UTF-8. The space before "bom" also ends the hex escape, which would otherwise swallow
    // the b.
    const std::string texts[] = {"\xc2\x85 next line",
                                 "\xe2\x80\xa8 line separator",
                                 "\xc2\xa0",
                                 "\xef\xbb\xbf bom",
                                 "\t\r\n",
                                 "\x7f",
                                 "  spaces around  ",
                                 "'single'",
                                 "\"double\"",
                                 "back\\slash",
                                 "- dash",
                                 "key: value",
                                 "# hash",
                                 "~",
                                 "null",
                                 "0x10",
                                 "\x01\x02\x1f",
                                 "\xf0\x9f\x8e\x86",
                                 "\xe0\x80",
                                 "\xc0\x80",
                                 "\xff"};
    SceneFile scene;
    for (const auto& text : texts) {
        OperatorRecord op = withDefaults(104);
        op.params = {ParamRecord::constantText(text)};
        scene.main.roots.push_back(op);
    }
    expectRoundTrip(serializeScene(scene), "special characters");
}
