// Files made to hurt: trees as deep as the operator limit, thousands of
// huge bitmaps, zlib bombs. Each must end in a result or a clear error
// with bounded stack and memory.

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <string>

#include "Operators/Array/FloatArray.h"
#include "Operators/Bitmap/Bitmap.h"
#include "Operators/Mesh/MeshOperator.h"
#include "SceneFixtures.h"
#include "core/MemoryBudget.h"
#include "scenefile/TypeTable.h"

using namespace lantern;
using namespace lantern::test;

namespace {

// Runs body on a thread with a small stack, where walking a 9999-deep tree
// by recursion would overflow.
void runOnSmallStack(size_t stackBytes, const std::function<void()>& body) {
    // std::thread takes no stack size, hence pthreads; the size has to be in the attributes before
    // the thread starts.
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create wants. body
    // travels through the void pointer, its const cast away for the trip and put back here.
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
    // body and what it captured belong to the caller, so the thread must end before this returns.
    // A failed ASSERT here or in body leaves only that function, and the calling test goes on.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// One bitmap item whose pixels take width x height x 4 bytes once computed: 64 x 64 is 16384
// bytes.
OperatorRecord canvas(int32_t width, int32_t height) {
    OperatorRecord op = bare(18);
    op.extras = {width, height};
    op.params = {ParamRecord::constantColor(0xFF0000FFu)};
    return op;
}

// Sets the budget limit for one scope. The old limit is read before the new one is set, and the
// destructor puts it back even when an ASSERT returns early or an exception passes through.
class BudgetLimit {
  public:
    explicit BudgetLimit(size_t bytes) : previous_(memoryBudgetLimit()) { setMemoryBudgetLimit(bytes); }
    ~BudgetLimit() { setMemoryBudgetLimit(previous_); }

  private:
    size_t previous_;
};

} // namespace

TEST(HostileInput, DeepestTreesAreWrittenReadLoadedAndFreedWithoutRecursion) {
    // 512 KiB over 9999 levels is about 52 bytes a level, less than a recursive call would need.
    // The trees and the demo are locals of this lambda, so their destructors run on the small
    // stack too.
    runOnSmallStack(size_t(512) << 10, [] {
        SceneFile scene;
        OperatorRecord chain = floatConstant(0);
        // Built from the leaf up: the constant 0 ends up innermost, and each round wraps the chain
        // in a new parent, so the root carries kMaxOperatorsPerSection - 1. Moving the chain
        // spares copying the whole tree every round.
        for (int i = 1; i < kMaxOperatorsPerSection; ++i) {
            OperatorRecord parent = floatConstant(float(i));
            parent.children.push_back(std::move(chain));
            chain = std::move(parent);
        }
        scene.main.roots.push_back(std::move(chain));
        const std::vector<uint8_t> bytes = serializeScene(scene);

        SceneFile parsed = parseScene(bytes);
        int deepest = 0, count = 0;
        // Depth counts from 0 at the root, so value and depth add up to kMaxOperatorsPerSection -
        // 1 at every node. The words hold a float's raw bits, hence the bit_cast.
        forEachOperatorRecord(parsed.main, [&](const OperatorRecord& op, int depth) {
            EXPECT_EQ(op.params.at(0).words.at(0),
                      std::bit_cast<uint32_t>(float(kMaxOperatorsPerSection - 1 - depth)));
            deepest = std::max(deepest, depth);
            ++count;
        });
        EXPECT_EQ(deepest, kMaxOperatorsPerSection - 1);
        EXPECT_EQ(count, kMaxOperatorsPerSection);
        EXPECT_EQ(serializeScene(parsed), bytes);

        LoadOptions options;
        options.precompute = false;
        auto demo = loadInflatedDemo(bytes, options);
        ASSERT_EQ(demo->itemCount(), kMaxOperatorsPerSection);
        // Items count from 1, parents before children: the last item is the leaf, without inputs,
        // and the one before it has one.
        EXPECT_EQ(demo->item(kMaxOperatorsPerSection - 1)->inputs.size(), 1);
        EXPECT_EQ(demo->item(kMaxOperatorsPerSection)->inputs.size(), 0);
    });
}

// An operator of the type with a constant for every parameter: floats 1,
// int vectors 2 (a grid of two points), ints 0, colours white.
OperatorRecord typed(int32_t typeId, std::vector<OperatorRecord> children = {}) {
    const OperatorType* type = findOperatorType(typeId);
    OperatorRecord op = bare(typeId, std::move(children));
    // One constant for each spec, in the table's order, so that op.params lines up with
    // type->params.
    for (const ParamSpec& p : type->params) {
        switch (p.kind) {
        case ParamKind::Float:
            op.params.push_back(ParamRecord::constantFloats({1}));
            break;
        case ParamKind::Int:
            op.params.push_back(ParamRecord::constantInts({0}));
            break;
        case ParamKind::String:
            op.params.push_back(ParamRecord::constantText(""));
            break;
        case ParamKind::Color:
            op.params.push_back(ParamRecord::constantColor(0xFFFFFFFFu));
            break;
        case ParamKind::Vector2Float:
            op.params.push_back(ParamRecord::constantFloats({1, 1}));
            break;
        case ParamKind::Vector2Int:
            op.params.push_back(ParamRecord::constantInts({2, 2}));
            break;
        case ParamKind::Vector3Float:
            op.params.push_back(ParamRecord::constantFloats({1, 1, 1}));
            break;
        case ParamKind::Vector3Int:
            op.params.push_back(ParamRecord::constantInts({2, 2, 2}));
            break;
        case ParamKind::Vector4Float:
            op.params.push_back(ParamRecord::constantFloats({1, 1, 1, 1}));
            break;
        }
    }
    return op;
}

// Chains of mesh and scene operators as deep as a section is long update
// from the far end without recursion: the mesh pull and the scene's walk
// over its dirty inputs both iterate.
TEST(HostileInput, DeepMeshAndSceneChainsUpdateWithoutRecursion) {
    struct Case {
        const char* what;
        int32_t leafType, linkType;
    } cases[] = {{"MeshTransform over a Cube", 66, 68}, {"SceneTransform chain", 40, 40}};
    for (const Case& c : cases) {
        SceneFile scene;
        OperatorRecord chain = typed(c.leafType);
        for (int i = 1; i < kMaxOperatorsPerSection; ++i) {
            OperatorRecord parent = typed(c.linkType);
            parent.children.push_back(std::move(chain));
            chain = std::move(parent);
        }
        scene.main.roots.push_back(std::move(chain));
        LoadOptions options;
        // Not precomputed, the chain is still dirty after loading, as the ASSERT below confirms; a
        // clean one would leave update nothing to walk.
        options.precompute = false;
        auto demo = loadDemo(writeSceneFile(scene), options);
        ASSERT_EQ(demo->itemCount(), kMaxOperatorsPerSection) << c.what;
        Operator* root = demo->item(1);
        Operator* leaf = demo->item(kMaxOperatorsPerSection);
        ASSERT_TRUE(root->isDirty() && leaf->isDirty()) << c.what;
        // Only the update runs on the small stack; building, writing and loading the chain do not.
        runOnSmallStack(size_t(512) << 10, [&] { root->update(); });
        EXPECT_FALSE(root->isDirty()) << c.what;
        EXPECT_FALSE(leaf->isDirty()) << c.what;
        // An item from the middle shows that the links between the two ends were updated as well.
        EXPECT_FALSE(demo->item(kMaxOperatorsPerSection / 2)->isDirty()) << c.what;
        if (auto* mesh = dynamic_cast<MeshOperator*>(root)) {
            // Six faces of 2 x 2 points have one quad each, and the transforms must keep that
            // count. The cast gives null for a root that is not a mesh, which skips this check.
            EXPECT_EQ(mesh->getMesh().quadCount, 6);
        }
    }
}

TEST(HostileInput, BitmapsTakeMemoryOnlyWhenTheyCompute) {
    // 1 GiB of pixels each if made at construction.
    SceneFile scene;
    for (int i = 0; i < 3000; ++i)
        scene.main.roots.push_back(canvas(kMaxBitmapSide, kMaxBitmapSide));
    // Other users of the budget may already hold memory, so usage is compared with a baseline and
    // not with zero.
    const size_t before = memoryBudgetInUse();
    LoadOptions options;
    options.precompute = false;
    auto demo = loadDemo(writeSceneFile(scene), options);
    EXPECT_EQ(demo->itemCount(), 3000);
    EXPECT_EQ(memoryBudgetInUse(), before);
}

TEST(HostileInput, TheMemoryBudgetStopsALoadNamingTheItem) {
    SceneFile scene;
    scene.main.roots = {canvas(64, 64), canvas(1024, 1024)}; // 16 KiB, then 4 MiB
    const size_t before = memoryBudgetInUse();
    {
        // 1 MiB lets the 16 KiB bitmap through and stops the 4 MiB one, so the error must name
        // item 2 and its size.
        BudgetLimit limit(size_t(1) << 20);
        try {
            loadDemo(writeSceneFile(scene), {});
            ADD_FAILURE() << "the load passed the budget";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.code(), ErrorCode::OverBudget);
            EXPECT_EQ(e.item(), 2);
            EXPECT_NE(std::string(e.what()).find("1024 x 1024"), std::string::npos) << e.what();
        }
        EXPECT_EQ(memoryBudgetInUse(), before); // released with the half-made demo
    }
    // The limit ended with the block above, so the same scene now loads and stays charged while
    // demo lives: (4096 + 1048576) x 4 = 4210688 bytes.
    auto demo = loadDemo(writeSceneFile(scene), {});
    EXPECT_EQ(memoryBudgetInUse(), before + (64 * 64 + 1024 * 1024) * 4);
}

OperatorRecord withParams(int32_t typeId, std::vector<ParamRecord> params,
                          std::vector<OperatorRecord> children = {}) {
    OperatorRecord op = bare(typeId, std::move(children));
    op.params = std::move(params);
    return op;
}

TEST(HostileInput, ContainersSizedByTheFileAreChargedToTheBudget) {
    constexpr int32_t kMillion = 1 << 20; // 4 MiB of floats or more, over the 1 MiB limit
    const OperatorRecord line =
        withParams(87, {ParamRecord::constantFloats({0, 0, 0}), ParamRecord::constantFloats({1, 0, 0})});
    // label names the case in failure output; what is text the error must contain, telling which
    // container hit the limit. Plane gets there by a product: 1024 x 1024 is 1048576 vertices.
    const struct {
        const char* label;
        OperatorRecord op;
        const char* what;
    } cases[] = {
        {"ArrayConstant",
         withParams(75, {ParamRecord::constantInts({kMillion}), ParamRecord::constantFloats({1})}),
         "a float array"},
        {"ArrayFIFO", withParams(76, {ParamRecord::constantInts({kMillion}), ParamRecord::constantInts({0})}),
         "a float array"},
        {"SplineNoise",
         withParams(88, {ParamRecord::constantInts({4}), ParamRecord::constantFloats({0}),
                         ParamRecord::constantFloats({1, 0, 0}), ParamRecord::constantFloats({1}),
                         ParamRecord::constantFloats({1, 1, 1}), ParamRecord::constantInts({7}),
                         ParamRecord::constantInts({kMillion})}),
         "a noise spline's points"},
        {"SplineCache",
         withParams(83,
                    {ParamRecord::constantFloats({0}), ParamRecord::constantFloats({1}),
                     ParamRecord::constantInts({kMillion})},
                    {line}),
         "a spline cache's table"},
        {"Plane",
         withParams(42, {ParamRecord::constantInts({1024, 1024}), ParamRecord::constantFloats({1, 1})}),
         "mesh vertices"},
    };
    const size_t before = memoryBudgetInUse();
    BudgetLimit limit(size_t(1) << 20);
    for (const auto& c : cases) {
        SceneFile scene;
        // The constant takes number 1, so an error for item 2 must come from the operator under
        // test. The child in the SplineCache case is numbered after its parent and does not shift
        // it.
        scene.main.roots = {floatConstant(1), c.op};
        try {
            loadDemo(writeSceneFile(scene), {});
            ADD_FAILURE() << c.label << ": the load passed the budget";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.code(), ErrorCode::OverBudget) << c.label;
            EXPECT_EQ(e.item(), 2) << c.label;
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << c.label << ": " << e.what();
        }
        // Charges left behind by one failed load would eat into the limit of the next case.
        EXPECT_EQ(memoryBudgetInUse(), before) << c.label;
    }
}

TEST(HostileInput, ContainersGiveTheirChargeBackWhenTheyShrink) {
    const size_t before = memoryBudgetInUse();
    // Each float is charged 4 bytes: 1000 make 4000, shrinking to 10 leaves 40, and the copy pays
    // for its own 40.
    FloatArray array(1000);
    EXPECT_EQ(memoryBudgetInUse(), before + 4000);
    array.resize(10);
    EXPECT_EQ(memoryBudgetInUse(), before + 40);
    FloatArray copy = array;
    EXPECT_EQ(memoryBudgetInUse(), before + 80);
    {
        BudgetLimit limit(before + 100);
        // 80 of the 100 bytes are in use, so growing to 4000 must throw and leave both the array
        // and its charge unchanged.
        EXPECT_THROW(array.resize(1000), MemoryBudgetExceeded);
        EXPECT_EQ(array.count(), 10); // left as it was
    }
    EXPECT_EQ(memoryBudgetInUse(), before + 80);
}

TEST(HostileInput, ZlibBombsAreRefusedAtTheDefaultLimit) {
    // A valid scene padded with zeros (trailing bytes are kept, not read).
    std::vector<uint8_t> inflated = serializeScene(SceneFile{});
    // One byte past the limit is the smallest size that must be refused.
    inflated.resize(kDefaultInflateLimit + 1, 0);
    const std::vector<uint8_t> bomb = compressScene(inflated, 1);
    inflated = {};
    try {
        loadDemo(bomb, {});
        ADD_FAILURE() << "a stream past the default limit loaded";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.code(), ErrorCode::TooLarge);
    }
    // The commands' option raises the limit every load uses by default.
    const size_t previous = defaultInflateLimit();
    // 1 MiB more covers the one extra byte, so the very bytes refused above now load. The setting
    // outlives this test unless it is put back.
    setDefaultInflateLimit(kDefaultInflateLimit + (size_t(1) << 20));
    EXPECT_NO_THROW(loadDemo(bomb, {}));
    setDefaultInflateLimit(previous);
}
