/*
 * Pins down the rules of the operator graph and of the reader that fills it. Invalidation is
 * pushed: it runs from an operator down to its dependents and raises versions on the way.
 * Recomputing is pulled: update climbs through the inputs and stops at clean ones. Versions make
 * the first visible, the update counter the second. Later tests cover parameters, the search for
 * cycles, and ByteReader, whose errors carry a code and an offset.
 */
#include <gtest/gtest.h>

#include "ByteBuilder.h"
#include "core/ByteReader.h"
#include "core/FloatAdapters.h"
#include "core/GraphWalk.h"
#include "core/ItemTable.h"
#include "core/ValueOperators.h"

using namespace lantern;

namespace {

// A node that counts how often it recomputes.
class Counting : public Operator {
  public:
    int updates = 0;
    // The flag is cleared only after the inputs are updated, so a ring of dirty nodes would
    // recurse without end; the cycle test never calls update.
    void update() override {
        if (!isDirty()) return;
        ++updates;
        for (Operator* in : inputs)
            in->update();
        clearDirty();
    }
};

class WithParameters : public Operator {
  public:
    // The operator deletes its parameters itself, so these references are good only until
    // deleteParameters.
    FloatOperator& a = addParameter<FloatOperator>(1.0f);
    FloatOperator& b = addParameter<FloatOperator>(2.0f);
};

} // namespace

TEST(Operator, StartsDirtyAtVersionOne) {
    Counting op;
    EXPECT_TRUE(op.isDirty());
    EXPECT_EQ(op.getVersion(), 1);
    op.clearDirty();
    EXPECT_FALSE(op.isDirty());
    EXPECT_EQ(op.getVersion(), 1);
    op.invalidate();
    EXPECT_TRUE(op.isDirty());
    EXPECT_EQ(op.getVersion(), 2);
}

TEST(Operator, DiamondInvalidatesTheSinkOncePerPath) {
    // d is reached through b and through c, so each invalidation of a adds two to its version: 1,
    // 3, 5. b and c gain one each time.
    Counting a, b, c, d;
    b.addInput(&a);
    c.addInput(&a);
    d.addInput(&b);
    d.addInput(&c);
    for (Operator* op : {&a, &b, &c, &d})
        op->clearDirty();
    a.invalidate();
    EXPECT_EQ(d.getVersion(), 3);
    EXPECT_EQ(b.getVersion(), 2);
    // Already dirty: the walk goes down again, no early exit.
    a.invalidate();
    EXPECT_EQ(d.getVersion(), 5);
    EXPECT_EQ(c.getVersion(), 3);
}

TEST(Operator, PullRecomputesOnlyWhileDirty) {
    Counting a, b;
    b.addInput(&a);
    b.update();
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 1);
    b.update();
    EXPECT_EQ(b.updates, 1);
    // This must make b dirty as well; were b left clean, its update would return before asking a.
    a.invalidate();
    b.update();
    EXPECT_EQ(a.updates, 2);
    EXPECT_EQ(b.updates, 2);
}

TEST(Operator, InsertInputClampsPositionAndRegistersDependent) {
    Counting target, x, y, z;
    target.addInput(&x);
    target.insertInput(&y, 0);
    // A position past the end appends, so 99 puts z third.
    target.insertInput(&z, 99);
    ASSERT_EQ(target.inputs.size(), 3);
    EXPECT_EQ(target.inputs[0], &y);
    EXPECT_EQ(target.inputs[1], &x);
    EXPECT_EQ(target.inputs[2], &z);
    EXPECT_EQ(z.dependents[0], &target);
}

TEST(Operator, ParametersInvalidateTheirOwnerAndAreDeletedOnce) {
    WithParameters op;
    op.clearDirty();
    ASSERT_EQ(op.parameterCount(), 2);
    EXPECT_EQ(op.a.dependents[0], &op);
    op.b.setValue(5);
    EXPECT_TRUE(op.isDirty());
    EXPECT_EQ(op.getVersion(), 2);

    // Parameters read in slot order through one cursor.
    test::ByteBuilder bytes;
    // Each parameter is a zero byte and a four-byte float, so two of them leave the cursor at 10.
    bytes.u8(0).f32(3.0f).u8(0).f32(4.0f);
    ByteReader reader(bytes.span());
    op.readParameters(reader);
    EXPECT_EQ(reader.offset(), 10u);
    EXPECT_EQ(op.a.getValue(), 3.0f);
    EXPECT_EQ(op.b.getValue(), 4.0f);

    op.deleteParameters();
    for (int i = 0; i < op.parameterCount(); ++i)
        EXPECT_EQ(op.parameter(i), nullptr);
    op.deleteParameters();
    ByteReader none(bytes.span());
    op.readParameters(none); // empty slots read nothing
    EXPECT_EQ(none.offset(), 0u);
}

TEST(Operator, NoParametersReadsAndLinksNothing) {
    Counting op;
    test::ByteBuilder bytes;
    // Four bytes are on offer, to show that an operator without parameters takes none.
    bytes.i32(7);
    ByteReader reader(bytes.span());
    op.readParameters(reader);
    op.link(ItemTable());
    EXPECT_EQ(reader.offset(), 0u);
}

TEST(GraphWalk, FindsCyclesAlongDependentsAndThroughAdapters) {
    Counting a, b, c;
    b.addInput(&a);
    c.addInput(&b);
    Operator* starts[] = {&a, &b, &c};
    EXPECT_TRUE(findDependentCycle(starts).empty());
    // Until here the dependents run from a to b to c; this link closes the ring of three.
    a.addInput(&c);
    auto cycle = findDependentCycle(starts);
    EXPECT_EQ(cycle.size(), 3u);

    // adapter -> component -> parameter -> adapter, closed through a component.
    Float2Adapter adapter;
    FloatOperator value;
    value.addInput(adapter.component(0));
    adapter.addInput(&value);
    Operator* adapterStart[] = {&adapter};
    EXPECT_FALSE(findDependentCycle(adapterStart).empty());
}

TEST(GraphWalk, DeepChainsDoNotExhaustTheStack) {
    std::vector<std::unique_ptr<Counting>> chain;
    for (int i = 0; i < 200000; ++i) {
        chain.push_back(std::make_unique<Counting>());
        if (i) chain[i]->addInput(chain[i - 1].get());
    }
    // From this end, a walk that called itself for each dependent would nest 200000 deep, enough
    // to overflow a usual stack.
    Operator* start[] = {chain.front().get()};
    EXPECT_TRUE(findDependentCycle(start).empty());
}

TEST(ByteReader, ReadsLittleEndianAndStopsAtTheEnd) {
    test::ByteBuilder bytes;
    bytes.i32(-2).f32(1.5f).u8(7).str("hi").raw({1, 2});
    ByteReader r(bytes.span());
    EXPECT_EQ(r.readInt32("a"), -2);
    EXPECT_EQ(r.readFloat("b"), 1.5f);
    EXPECT_EQ(r.readByte("c"), 7);
    EXPECT_EQ(r.readCString("d"), "hi");
    // 4 + 4 + 1 + 3 bytes, counting the zero that ends the string. Two bytes are left, too few for
    // an int32.
    EXPECT_EQ(r.offset(), 12u);
    try {
        r.readInt32("the count");
        FAIL() << "expected a truncation error";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.code(), ErrorCode::Truncated);
        EXPECT_EQ(e.offset(), 12);
        EXPECT_NE(std::string(e.what()).find("the count"), std::string::npos);
    }
    EXPECT_EQ(r.offset(), 12u); // a failed read moves nothing
}

TEST(ByteReader, RejectsUnterminatedStringsAndImpossibleCounts) {
    test::ByteBuilder unterminated;
    unterminated.raw({'a', 'b'});
    ByteReader r1(unterminated.span());
    try {
        r1.readCString("name");
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_EQ(e.code(), ErrorCode::Unterminated);
    }

    // INT32_MAX records of 4 bytes would overflow a 32-bit product, and that count must be refused
    // like the others. The error points at the count itself, offset 0, not at the bytes behind it.
    struct Case {
        int32_t count;
        ErrorCode code;
    } cases[] = {{-1, ErrorCode::BadCount}, {3, ErrorCode::BadCount}, {INT32_MAX, ErrorCode::BadCount}};
    for (auto c : cases) {
        test::ByteBuilder b;
        b.i32(c.count).i32(0).i32(0); // 8 bytes left: room for two records of 4
        ByteReader r(b.span());
        try {
            r.readCount("records", 4);
            FAIL() << c.count;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.offset(), 0);
        }
    }
    test::ByteBuilder ok;
    // Two records of 4 fill the remaining 8 bytes exactly, which is the largest count accepted.
    ok.i32(2).i32(0).i32(0);
    ByteReader r2(ok.span());
    EXPECT_EQ(r2.readCount("records", 4), 2);
}
