/*
 * Builds small scenes as records, turns them into bytes and checks two ways back: parseScene,
 * which returns records, and loadDemo, which creates linked operators and fills the shared demo
 * context. The early tests compare bytes after a round trip; the later ones look at item ids,
 * inputs, values, tracks and progress of a loaded demo. The malformed cases patch single integers
 * at fixed byte offsets or build faulty records, then compare error code, offset and item. Because
 * the context outlives each load, several tests also check or restore what it holds.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Operators/Mesh/MeshOperator.h"
#include "SceneFixtures.h"
#include "core/DemoContext.h"
#include "core/ValueOperators.h"

using namespace lantern;
using namespace lantern::test;

namespace {

// Overwrites four bytes in place, in host byte order, without changing the length. There is no
// bounds check, so at + 4 must not exceed out.size(). memcpy keeps this valid at offsets that are
// not aligned for an int32_t.
void putInt(std::vector<uint8_t>& out, size_t at, int32_t v) {
    std::memcpy(out.data() + at, &v, 4);
}

// Item 2 takes its value from item 1. The malformed cases patch this scene by offset: with no
// loading section and no render targets, the render target count sits at 4, the operator count at
// 8 and the first type id at 12. Adding anything in front of the operators moves those places.
SceneFile twoFloatScene() {
    SceneFile s;
    s.main.roots = {floatConstant(1.5f), floatConnected(1)};
    return s;
}

// One ExternalMesh holding a triangle. Its record starts at offset 16: three
// positions (count at 16), one normal (56), no tangents (72) or binormals
// (76), one colour (80), no uvs (88), three corners (count at 92; corner k
// at 96 + 24k: position, normal, tangent, binormal, colour, uv count), one
// face (count at 168; its corner count at 172, its corners at 176).
SceneFile triangleMeshScene(std::vector<std::vector<int32_t>> faces = {{0, 1, 2}}) {
    // The type id takes bytes 12 to 15, which is why the mesh record begins at 16.
    OperatorRecord op = bare(50);
    op.mesh = MeshRecord{};
    op.mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    op.mesh->normals = {{0, 0, 1}};
    op.mesh->colours = {{255, 255, 255, 255}};
    // In each corner -1 stands for no tangent and no binormal, as the mesh has neither list, while
    // normal 0 and colour 0 name the single entry of theirs. The empty last list writes a uv count
    // of 0, which keeps every corner at 24 bytes.
    op.mesh->corners = {{0, 0, -1, -1, 0, {}}, {1, 0, -1, -1, 0, {}}, {2, 0, -1, -1, 0, {}}};
    op.mesh->faces = std::move(faces);
    SceneFile s;
    s.main.roots = {op};
    return s;
}

} // namespace

// Comparing the bytes of a second serialization catches a field that the parser drops or changes,
// even one that has no check of its own below. The scene therefore mixes ordinary records with odd
// but storable ones.
TEST(SceneFile, WriterAndParserRoundTripEveryRecordKind) {
    SceneFile s;
    s.loading.emplace();
    s.loading->roots = {bare(24), floatConstant(0.25f)};
    // These ids count within the loading section: item 1 becomes an input of item 2.
    s.loading->connections = {{2, 1, 0}};
    s.progressTotal = 1234;
    s.renderTargets = {{1, 2, 3}, {4, 5, 6}};
    OperatorRecord text;
    text.typeId = 104;
    text.params = {ParamRecord::constantText("hello")};
    OperatorRecord animatedText = text;
    // An animated text parameter with no curves at all, unlike a curve without keys, which is an
    // error.
    animatedText.params = {ParamRecord::animated({})};
    OperatorRecord unknownMode = floatConstant(0);
    // Starting from a fresh record drops the constant that floatConstant stored, so only the
    // unfamiliar mode 7 is left to be carried through.
    unknownMode.params[0] = ParamRecord{};
    unknownMode.params[0].mode = 7;
    OperatorRecord withNegativeChildren = bare(24);
    // A negative child count must come back as -3, not clamped to 0.
    withNegativeChildren.emptyChildCount = -3;
    s.main.roots = {floatConstant(2),
                    floatAnimated(linearCurve({{0, 0}, {1, 5}}, 1, 2)),
                    text,
                    animatedText,
                    unknownMode,
                    withNegativeChildren,
                    switchFloat(1, {floatConstant(3), floatConnected(1)})};
    // The switch is the seventh root and the six before it have no children, so its id is 7 and
    // its own children are 8 and 9. Position 99 lies far past its inputs, yet the records keep it
    // as written.
    s.main.connections = {{7, 2, 0}, {7, 1, 99}};
    s.tracks = {{{7, 0, 10, 0, 1}, {1, 10, 20, 5, 2}}, {{2, 0, 1, 0, 0}}};
    s.settings = {1, 2, 1, 2, 1, 3, 42};
    // Bytes behind the last known section are kept, so that writing the scene again gives the same
    // file.
    s.trailing = {9, 8, 7};

    auto bytes = serializeScene(s);
    SceneFile back = parseScene(bytes);
    EXPECT_EQ(serializeScene(back), bytes);
    ASSERT_TRUE(back.loading);
    EXPECT_EQ(back.progressTotal, 1234);
    EXPECT_EQ(back.main.roots.size(), 7u);
    EXPECT_EQ(back.main.roots[5].emptyChildCount, -3);
    EXPECT_EQ(back.main.roots[2].params[0].text, "hello");
    EXPECT_EQ(back.main.roots[1].params[0].curves[0].afterMode, 2);
    EXPECT_EQ(back.tracks.size(), 2u);
    EXPECT_EQ(back.settings.size(), 7u);
    EXPECT_EQ(back.trailing, (std::vector<uint8_t>{9, 8, 7}));

    // The compressed path must wrap exactly the bytes serializeScene gives, with nothing added or
    // reordered.
    auto inflated = inflateScene(writeSceneFile(s));
    EXPECT_EQ(inflated, bytes);

    // A stored negative total is a value like any other.
    s.progressTotal = -5;
    auto negative = serializeScene(s);
    EXPECT_EQ(parseScene(negative).progressTotal, -5);
    EXPECT_EQ(serializeScene(parseScene(negative)), negative);
}

// Covers the two operator types that carry a special record in place of plain parameters. The type
// table is checked first, so a changed entry fails there and not as a confusing byte mismatch
// later.
TEST(SceneFile, EmbeddedPngAndMeshKeepTheirBytes) {
    const OperatorType* image = findOperatorType(46);
    const OperatorType* mesh = findOperatorType(50);
    ASSERT_TRUE(image && mesh);
    ASSERT_EQ(image->special, SpecialRecord::Png);
    ASSERT_EQ(mesh->special, SpecialRecord::Mesh);

    // The smallest valid PNG stream: signature, IHDR, IDAT, IEND.
    const std::vector<uint8_t> png = {0x89, 'P', 'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0,    0,    13,
                                      'I',  'H', 'D',  'R',  0,    0,    0,    1,    0,    0,    0,    1,
                                      8,    6,   0,    0,    0,    0x1F, 0x15, 0xC4, 0x89, 0,    0,    0,
                                      13,   'I', 'D',  'A',  'T',  0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
                                      0x1F, 0,   0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0,    0,
                                      0,    0,   'I',  'E',  'N',  'D',  0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(pngStreamLength(png), png.size());
    // A stream that lacks just its final byte gives length 0, not the length of the part that is
    // present.
    EXPECT_EQ(pngStreamLength(std::span(png).first(png.size() - 1)), 0u);

    OperatorRecord img;
    img.typeId = 46;
    img.png = png;
    OperatorRecord m;
    m.typeId = 50;
    m.mesh = MeshRecord{};
    m.mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.mesh->colours = {{255, 0, 0, 255}};
    m.mesh->corners = {{0, 0, -1, -1, 0, {}}, {1, 0, -1, -1, 0, {}}, {2, 0, -1, -1, 0, {}}};
    m.mesh->faces = {{0, 1, 2}};
    SceneFile s;
    // The image record is written without parameters, which fits only if its type declares none.
    // The mesh goes last so that roots.back() finds it whether or not the image was added.
    if (image->params.empty()) s.main.roots.push_back(img);
    s.main.roots.push_back(m);
    auto bytes = serializeScene(s);
    SceneFile back = parseScene(bytes);
    EXPECT_EQ(serializeScene(back), bytes);
    const MeshRecord& meshBack = *back.main.roots.back().mesh;
    EXPECT_EQ(meshBack.positions.size(), 3u);
    EXPECT_EQ(meshBack.faces[0], (std::vector<int32_t>{0, 1, 2}));
    if (image->params.empty()) {
        EXPECT_EQ(back.main.roots[0].png, png);
    }
}

// Both sections hold two operators, so ids that ran on from the loading screen would give an item
// count of 4, and source 1 of the main section would name the wrong operator.
TEST(SceneLoader, ItemIdsRestartAfterTheLoadingScreen) {
    SceneFile s;
    s.loading.emplace();
    s.loading->roots = {bare(24), floatConstant(7)};
    s.main.roots = {floatConstant(3), floatConnected(1)};
    auto demo = load(s);
    EXPECT_EQ(demo->itemCount(), 2);
    auto* second = dynamic_cast<FloatOperator*>(demo->item(2));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getValue(), 3.0f); // item 1 of the main section, not the loading screen's
    ASSERT_TRUE(demo->loadingRoot);
    EXPECT_EQ(demo->loadingRoot->typeId(), 24);
    // The loading screen's GlobalTime no longer receives the demo time.
    EXPECT_EQ(demoContext().globalTimeReceivers.size(), 0);
}

// Connections are applied in file order to the inputs the switch already has from its children. A
// position past the end appends.
TEST(SceneLoader, ConnectionsInsertAtTheirPosition) {
    SceneFile s;
    // item 1: switch with children 2 (=10) and 3 (=20); item 4 = 30, item 5 = 40
    s.main.roots = {switchFloat(0, {floatConstant(10), floatConstant(20)}), floatConstant(30),
                    floatConstant(40)};
    s.main.connections = {{1, 4, 0}, {1, 5, 99}};
    auto demo = load(s);
    Operator* sw = demo->item(1);
    // Traced: the children give [2, 3], inserting item 4 at position 0 gives [4, 2, 3], and
    // position 99 puts item 5 at the end: [4, 2, 3, 5].
    ASSERT_EQ(sw->inputs.size(), 4);
    EXPECT_EQ(sw->inputs[0], demo->item(4));
    EXPECT_EQ(sw->inputs[1], demo->item(2));
    EXPECT_EQ(sw->inputs[3], demo->item(5));
    // A link has two sides: the source must also know the switch as its dependent.
    EXPECT_TRUE(demo->item(4)->dependents.contains(sw));
    // Index 0 now selects the inserted item 4, so the value is 30 and no longer the first child's
    // 10.
    EXPECT_EQ(dynamic_cast<FloatOperator*>(sw)->getValue(), 30.0f);
}

TEST(SceneLoader, SettingsBindingAndTracks) {
    SceneFile s = twoFloatScene();
    s.tracks = {{{1, 0, 5, 0, 1}}};
    auto demo = load(s);
    EXPECT_EQ(demo->audioTarget, nullptr); // n = 0: nothing bound
    ASSERT_EQ(demoContext().tracks.size(), 1u);
    EXPECT_EQ(demoContext().tracks[0].clips[0]->target, demo->item(1));
    // Tracks live in the shared context, not in the test's scene, so destroying the demo has to
    // take them out again.
    demo.reset();
    EXPECT_TRUE(demoContext().tracks.empty());
}

// Reading fills the range up to 0.3 and precomputing the rest. With three operators each
// precompute step adds 0.7 / 3, about 0.2333: 0.3, 0.5333, 0.7667, 1.
TEST(SceneLoader, ProgressFractionsFollowReadingThenPrecompute) {
    SceneFile s;
    s.main.roots = {floatConstant(1), floatConstant(2), floatConstant(3)};
    std::vector<float> seen;
    LoadOptions options;
    options.progress = [&](float p, Operator*) { seen.push_back(p); };
    auto demo = load(s, options);
    ASSERT_GE(seen.size(), 4u);
    // Only the last four reports are compared by value, because the number of reports made while
    // reading is not fixed here. The others need only start at 0 and never fall.
    std::vector<float> tail(seen.end() - 4, seen.end());
    EXPECT_NEAR(tail[0], 0.3f, 1e-6);
    EXPECT_NEAR(tail[1], 0.5333333f, 1e-6);
    EXPECT_NEAR(tail[2], 0.7666667f, 1e-6);
    EXPECT_EQ(tail[3], 1.0f);
    EXPECT_EQ(seen[0], 0.0f);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]);
}

// Time 0 is halfway between the keys at -1 and 1, so the linear curve from 0 to 10 gives 5. Moving
// the time to the last key gives 10 and shows that the value is not frozen at load.
TEST(SceneLoader, CurvesAreEvaluatedAtTimeZero) {
    SceneFile s;
    s.main.roots = {floatAnimated(linearCurve({{-1, 0}, {1, 10}}))};
    auto demo = load(s);
    EXPECT_EQ(dynamic_cast<FloatOperator*>(demo->item(1))->getValue(), 5.0f);
    demoContext().setTime(1);
    EXPECT_EQ(dynamic_cast<FloatOperator*>(demo->item(1))->getValue(), 10.0f);
    // The time belongs to the shared context and would otherwise stay at 1 for the tests that
    // follow.
    demoContext().setTime(0);
}

// Each malformed file must fail with the right code and place, and leave
// nothing registered behind.
TEST(SceneLoader, MalformedFilesGiveClearErrors) {
    // One damaged file and the error it must give. The offset counts bytes of the inflated data,
    // not of the compressed file. The function returns inflated bytes, so the same damage can go
    // to the loader compressed and to the parser directly.
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> inflated;
        ErrorCode code;
        int64_t offset; // -1: not checked
        int32_t item;   // 0: not checked
        // Found by the structural reader too; the rest need linked operators.
        bool structural = true;
    };
    // The cases capture this by reference, so it has to stay alive until the loop below has called
    // them.
    auto base = [] { return serializeScene(twoFloatScene()); };
    std::vector<Case> cases = {
        {"truncated",
         [&] {
             auto d = base();
             d.resize(d.size() - 6);
             return d;
         },
         ErrorCode::Truncated, -1, 0},
        {"empty", [] { return std::vector<uint8_t>{}; }, ErrorCode::Truncated, 0, 0},
        {"unknown type 9",
         [&] {
             auto d = base();
             putInt(d, 12, 9);
             return d;
         },
         ErrorCode::UnknownType, 12, 0},
        {"parameter type at operator level",
         [&] {
             auto d = base();
             // Type 5 is known as a parameter type, but as an operator it must be refused just
             // like the unknown 9.
             putInt(d, 12, 5);
             return d;
         },
         ErrorCode::UnknownType, 12, 0},
        {"type 116",
         [&] {
             auto d = base();
             putInt(d, 12, 116);
             return d;
         },
         ErrorCode::UnknownType, 12, 0},
        {"negative render target count",
         [&] {
             auto d = base();
             putInt(d, 4, -1);
             return d;
         },
         ErrorCode::BadCount, 4, 0},
        {"huge render target count",
         [&] {
             auto d = base();
             // 1 << 28 is positive, so a test for negative counts alone would let it through; it
             // must be refused for lack of data, before anything of that size is reserved or read.
             putInt(d, 4, 1 << 28);
             return d;
         },
         ErrorCode::BadCount, 4, 0},
        {"huge operator count",
         [&] {
             auto d = base();
             putInt(d, 8, 1 << 29);
             return d;
         },
         ErrorCode::BadCount, 8, 0},
        {"source outside the table",
         [] {
             SceneFile s;
             // The scene has one item, and even 10000 operators are too many for a file, so 12000
             // can never be a valid id. The next case uses 7, an id that is possible but unused
             // here.
             s.main.roots = {floatConnected(12000)};
             return serializeScene(s);
         },
         ErrorCode::BadItemId, -1, 1, false},
        {"source names an empty slot",
         [] {
             SceneFile s;
             s.main.roots = {floatConnected(7)};
             return serializeScene(s);
         },
         ErrorCode::BadItemId, -1, 1, false},
        {"source of the wrong class",
         [] {
             SceneFile s;
             OperatorRecord t;
             t.typeId = 104;
             t.params = {ParamRecord::constantText("x")};
             // Item 1 is a text operator and item 2 wants a float from it. The error names item 2,
             // the one that reads, not the source.
             s.main.roots = {t, floatConnected(1)};
             return serializeScene(s);
         },
         ErrorCode::WrongSourceClass, -1, 2, false},
        {"connection to a missing item",
         [] {
             SceneFile s = twoFloatScene();
             // Only items 1 and 2 exist. Unlike a parameter's source, a connection's ids are
             // checked by the parser as well, so this case runs both ways.
             s.main.connections = {{1, 3, 0}};
             return serializeScene(s);
         },
         ErrorCode::BadItemId, -1, 0},
        {"negative connection position",
         [] {
             SceneFile s = twoFloatScene();
             s.main.connections = {{1, 2, -1}};
             return serializeScene(s);
         },
         ErrorCode::BadPosition, -1, 0},
        {"cycle through connections",
         [] {
             SceneFile s;
             s.main.roots = {switchFloat(0, {}), switchFloat(0, {})};
             // Each switch becomes an input of the other. Neither connection is wrong alone; the
             // cycle closes with the second.
             s.main.connections = {{1, 2, 0}, {2, 1, 0}};
             return serializeScene(s);
         },
         ErrorCode::Cycle, -1, 0, false},
        {"self-connected parameter",
         [] {
             SceneFile s;
             // The first operator has id 1, so source 1 is the operator itself.
             s.main.roots = {floatConnected(1)};
             return serializeScene(s);
         },
         ErrorCode::Cycle, -1, 1, false},
        {"curve without keys",
         [] {
             SceneFile s;
             CurveRecord empty;
             s.main.roots = {floatAnimated(empty)};
             return serializeScene(s);
         },
         ErrorCode::BadCurve, -1, 1},
        {"curve with unsorted keys",
         [] {
             SceneFile s;
             // The key at time 1 comes before the key at time 0; key times must not run backwards.
             s.main.roots = {floatAnimated(linearCurve({{1, 0}, {0, 1}}))};
             return serializeScene(s);
         },
         ErrorCode::BadCurve, -1, 1},
        {"curve mode 4",
         [] {
             SceneFile s;
             // The argument after the keys is the mode before the first key. Mode 4 is one past
             // the modes 0 to 3.
             s.main.roots = {floatAnimated(linearCurve({{0, 0}}, 4))};
             return serializeScene(s);
         },
         ErrorCode::BadCurve, -1, 1},
        {"settings binding of three",
         [] {
             SceneFile s = twoFloatScene();
             s.settings = {1, 1, 1};
             return serializeScene(s);
         },
         ErrorCode::BadBinding, -1, 0},
        {"audio target not an array",
         [] {
             SceneFile s = twoFloatScene();
             // Six entries, all naming items that exist, so the parser accepts them. Both items
             // are floats, so the audio target cannot be an array, which shows only once operators
             // have been created.
             s.settings = {1, 1, 1, 1, 1, 2};
             return serializeScene(s);
         },
         ErrorCode::BadBinding, -1, 0, false},
        {"settings entry not a float",
         [] {
             SceneFile s = twoFloatScene();
             s.main.roots.push_back(bare(10));
             // Item 3 is the added type 10 operator, which is not a float; its id is valid, so
             // again only the loader can object.
             s.settings = {3, 1, 1, 1, 1, 2};
             return serializeScene(s);
         },
         ErrorCode::BadBinding, -1, 0, false},
        {"negative clip count",
         [&] {
             auto d = base();
             putInt(d, d.size() - 8, -2);
             return d;
         },
         ErrorCode::BadCount, -1, 0},
        {"clip target missing",
         [] {
             SceneFile s = twoFloatScene();
             // The first number of a clip is its target's id, and this scene ends at item 2.
             s.tracks = {{{5, 0, 1, 0, 1}}};
             return serializeScene(s);
         },
         ErrorCode::BadItemId, -1, 0},
        {"10000 operators",
         [] {
             SceneFile s;
             s.main.roots.assign(10000, bare(24));
             return serializeScene(s);
         },
         ErrorCode::TooManyOperators, -1, 0},
        // Embedded meshes: every index inside the list it indexes, every
        // face of 3 or 4 corners, every count within the data.
        {"mesh position index past the positions",
         [] {
             auto d = serializeScene(triangleMeshScene());
             // Offset 120 is the position index of corner 1. With three positions the valid
             // indexes are 0 to 2, so 3 is the first one past the end.
             putInt(d, 120, 3);
             return d;
         },
         ErrorCode::BadMesh, 120, 1, false},
        {"mesh normal index negative",
         [] {
             auto d = serializeScene(triangleMeshScene());
             // Corner 0's normal index is at 100. The mesh has a normal, and -1 is not accepted
             // here, though the same value passes for tangents and binormals, whose lists are
             // empty.
             putInt(d, 100, -1);
             return d;
         },
         ErrorCode::BadMesh, 100, 1, false},
        {"mesh tangent index without tangents",
         [] {
             auto d = serializeScene(triangleMeshScene());
             // Index 0 is out of range too when the list is empty; only -1 fits a mesh without
             // tangents.
             putInt(d, 104, 0);
             return d;
         },
         ErrorCode::BadMesh, 104, 1, false},
        {"mesh colour index past the colours",
         [] {
             auto d = serializeScene(triangleMeshScene());
             // The colour index of corner 2 is at 96 + 2 * 24 + 16 = 160, and the one colour has
             // index 0.
             putInt(d, 160, 1);
             return d;
         },
         ErrorCode::BadMesh, 160, 1, false},
        {"mesh uv index without uvs",
         [] {
             auto d = serializeScene(triangleMeshScene());
             // Raising corner 0's uv count from 0 to 1 makes the reader take the next integer, at
             // 120, as a uv index. That was corner 1's position index, and since the mesh has no
             // uvs the error points at 120, not at the patched 116.
             putInt(d, 116, 1);
             return d;
         },
         ErrorCode::BadMesh, 120, 1, false},
        {"mesh face corner past the corners",
         [] {
             auto d = serializeScene(triangleMeshScene());
             // The face's corners begin at 176, so 180 is its second one; the mesh has corners 0
             // to 2.
             putInt(d, 180, 3);
             return d;
         },
         ErrorCode::BadMesh, 180, 1, false},
        {"mesh face corner negative",
         [] {
             auto d = serializeScene(triangleMeshScene());
             // The lowest int32_t value checks the far end of the negative range, where negating
             // or subtracting would overflow.
             putInt(d, 184, INT32_MIN);
             return d;
         },
         ErrorCode::BadMesh, 184, 1, false},
        {"mesh face of 5 corners",
         [] {
             // The error is placed at the face's corner count, 172, and not at one of its corners,
             // which are all valid indexes.
             return serializeScene(triangleMeshScene({{0, 1, 2, 0, 1}}));
         },
         ErrorCode::BadMesh, 172, 1, false},
        {"mesh face of 2 corners",
         [] {
             // The first face is sound and takes 172 to 187, a count and three corners, so the
             // second face's count is at 188.
             return serializeScene(triangleMeshScene({{0, 1, 2}, {0, 1}}));
         },
         ErrorCode::BadMesh, 188, 1, false},
        {"mesh corner count negative",
         [] {
             auto d = serializeScene(triangleMeshScene());
             putInt(d, 92, -1);
             return d;
         },
         ErrorCode::BadCount, 92, 1},
        {"mesh position count past the data",
         [] {
             auto d = serializeScene(triangleMeshScene());
             putInt(d, 16, 1 << 28);
             return d;
         },
         ErrorCode::BadCount, 16, 1},
        {"mesh uv index count past the data",
         [] {
             auto d = serializeScene(triangleMeshScene());
             // At four bytes an index, 1 << 30 of them make 2^32 bytes, which is 0 in 32-bit
             // arithmetic. The count must still be recognised as larger than the data.
             putInt(d, 164, 1 << 30);
             return d;
         },
         ErrorCode::BadCount, 164, 1},
    };
    // Taken before the loop, since operators register for time in the shared context. A load that
    // fails halfway must bring the number back to this.
    int receivers = demoContext().globalTimeReceivers.size() + demoContext().localTimeReceivers.size();
    for (auto& c : cases) {
        auto inflated = c.inflated();
        // The first pass loads, the second parses. Cases whose fault lies in the links between
        // operators or in mesh indexes skip the second, as parseScene does not report them.
        for (int way = 0; way < (c.structural ? 2 : 1); ++way) {
            const char* how = way ? " (parse)" : " (load)";
            try {
                if (way == 0) {
                    loadDemo(compressScene(inflated), {});
                } else {
                    parseScene(inflated);
                }
                // Records the failure without leaving the test, so the remaining cases still run.
                ADD_FAILURE() << c.name << how << ": no error";
            } catch (const FormatError& e) {
                EXPECT_EQ(e.code(), c.code) << c.name << how << ": " << e.what();
                if (c.offset >= 0) {
                    EXPECT_EQ(e.offset(), c.offset) << c.name << how << ": " << e.what();
                }
                if (c.item) {
                    EXPECT_EQ(e.item(), c.item) << c.name << how << ": " << e.what();
                }
            }
        }
        // Checked after each case, so leftovers are blamed on the file that caused them.
        EXPECT_TRUE(demoContext().tracks.empty()) << c.name;
        EXPECT_EQ(demoContext().globalTimeReceivers.size() + demoContext().localTimeReceivers.size(),
                  receivers)
            << c.name;
    }
}

// The mesh the malformed cases above damage loads as one triangle.
TEST(SceneLoader, EmbeddedMeshLoads) {
    auto demo = load(triangleMeshScene());
    auto* mesh = dynamic_cast<MeshOperator*>(demo->item(1));
    ASSERT_TRUE(mesh);
    // One triangular face must give one triangle, and vertex 1 must keep the x of position 1.
    EXPECT_EQ(mesh->getMesh().triangleCount, 1);
    EXPECT_EQ(mesh->getMesh().vertices[1].position.x, 1.0f);
}

// Three ways for inflating to fail: damaged data, a stream that ends early, and output larger than
// the caller allows.
TEST(SceneLoader, InflateErrorsAndTheSizeLimit) {
    auto file = writeSceneFile(twoFloatScene());
    std::vector<uint8_t> damaged = file;
    damaged[damaged.size() / 2] ^= 0xFF;
    // Byte 2 is the first one behind the two-byte zlib header, so the file still looks like a zlib
    // stream and fails while inflating.
    damaged[2] ^= 0x55;
    EXPECT_THROW(loadDemo(damaged, {}), FormatError);

    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(file.size() / 2));
    try {
        loadDemo(cut, {});
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_EQ(e.code(), ErrorCode::Inflate);
    }

    std::vector<uint8_t> zeros(1 << 20, 0);
    // A mebibyte of zeros shrinks to a tiny file, so only the inflated size can exceed the 64 KiB
    // limit set below. The message must tell the user which option raises it.
    auto bomb = compressScene(zeros);
    LoadOptions small;
    small.inflateLimit = 1 << 16;
    try {
        loadDemo(bomb, small);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_EQ(e.code(), ErrorCode::TooLarge);
        EXPECT_NE(std::string(e.what()).find("--max-inflated MIB raises the limit"), std::string::npos)
            << e.what();
    }
}

// Input without a zlib header gets its own code and a plain message, so a user who opens the wrong
// kind of file is not told about damage. A single byte is too short to hold the header and counts
// as the same case.
TEST(SceneLoader, AFileThatIsNoZlibStreamIsNotADemo) {
    const std::string samples[] = {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "operators:\n  - GlobalTime\n", "x", ""};
    for (const std::string& sample : samples) {
        try {
            loadDemo(std::vector<uint8_t>(sample.begin(), sample.end()), {});
            ADD_FAILURE() << sample;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.code(), ErrorCode::NotADemo) << sample;
            EXPECT_EQ(std::string(e.what()), "does not start with a zlib stream") << sample;
        }
    }
    // A zlib stream damaged after its header is an inflate error as before.
    auto file = writeSceneFile(twoFloatScene());
    // The middle byte lies well behind the header, so the file is still taken for a demo and the
    // error must be Inflate, not NotADemo.
    file[file.size() / 2] ^= 0xFF;
    try {
        loadDemo(file, {});
        ADD_FAILURE();
    } catch (const FormatError& e) {
        EXPECT_EQ(e.code(), ErrorCode::Inflate);
    }
}
