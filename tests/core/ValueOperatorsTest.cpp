/*
 * Feeds hand-built byte records to value operators and checks the values, dirty flags and versions
 * that result. The leading mode byte decides the rest: 0 is followed by a constant, 1 selects
 * animation, 2 carries an item id, and the other modes tried here leave the operator as it was. A
 * mode 2 record needs link after readParameters, since the id turns into a source only through the
 * ItemTable. Values are then pulled from the sources, while invalidation travels the other way,
 * from a changed source to its dependents.
 */
#include <gtest/gtest.h>

#include "ByteBuilder.h"
#include "core/AnimationOperator.h"
#include "core/ByteReader.h"
#include "core/CompositeOperators.h"
#include "core/DemoContext.h"
#include "core/FloatAdapters.h"
#include "core/ItemTable.h"
#include "core/ValueOperators.h"

using namespace lantern;
using test::ByteBuilder;

// The version moves from 1, its value while nothing has changed the operator, to 2. A constant
// record names no item, so sourceIndex stays -1.
TEST(FloatOperator, ConstantRecordSetsValueAndInvalidates) {
    FloatOperator f;
    // Cleared first, so that the isDirty check below can pass only if the read set the flag.
    f.clearDirty();
    ByteBuilder b;
    // After mode 0 come four little-endian bytes, 0x3F800000, which is 1.0f; 1 + 4 gives the
    // offset of 5.
    b.raw({0x00, 0x00, 0x00, 0x80, 0x3F});
    ByteReader r(b.span());
    f.readParameters(r);
    EXPECT_EQ(r.offset(), 5u);
    EXPECT_TRUE(f.isDirty());
    EXPECT_EQ(f.getVersion(), 2);
    EXPECT_EQ(f.getValue(), 1.0f);
    EXPECT_EQ(f.sourceIndex(), -1);
}

TEST(ColorOperator, ConstantBytesAreChannelsInOrder) {
    ColorOperator c;
    ByteBuilder b;
    b.u8(0).raw({0x10, 0x40, 0xFF, 0x80});
    ByteReader r(b.span());
    c.readParameters(r);
    auto ch = c.getComponents();
    EXPECT_EQ(ch[0], 16);
    EXPECT_EQ(ch[1], 64);
    EXPECT_EQ(ch[2], 255);
    EXPECT_EQ(ch[3], 128);
    // Component values above a byte are truncated to 8 bits when read.
    c.channel(0).setValue(0x1FF);
    EXPECT_EQ(c.getComponents()[0], 0xFF);
}

// 2.5 tells this rounding from half-to-even, which gives 2, and -2.5 tells it from floor(x + 0.5),
// which gives -2.
TEST(IntOperator, RoundsAFloatSourceHalfAwayFromZero) {
    struct Case {
        float in;
        int32_t out;
    } cases[] = {{2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {-0.4f, 0}};
    for (auto c : cases) {
        FloatOperator source(c.in);
        IntOperator i;
        i.addInput(&source);
        EXPECT_EQ(i.getValue(), c.out) << c.in;
    }
}

TEST(ValueOperators, ModeBytesConsumeExactlyTheirRecord) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Operator>()> make;
        ByteBuilder bytes;
        size_t consumed;
    };
    std::vector<Case> cases;
    cases.push_back({"string animated", [] { return std::make_unique<StringOperator>(); },
                     ByteBuilder().u8(1).u8(0xAA), 1});
    // An unknown mode has no payload: the float behind it must stay unread, or the next read would
    // start too late.
    cases.push_back(
        {"float mode 3", [] { return std::make_unique<FloatOperator>(); }, ByteBuilder().u8(3).f32(9), 1});
    cases.push_back(
        {"int mode 200", [] { return std::make_unique<IntOperator>(); }, ByteBuilder().u8(200).i32(9), 1});
    cases.push_back({"vec3 mode 3", [] { return std::make_unique<Vector3FloatOperator>(); },
                     ByteBuilder().u8(3).f32(1), 1});
    // One mode byte, three characters and one more byte from the string encoding make 5; the
    // trailing 9 stays unread.
    cases.push_back({"string const", [] { return std::make_unique<StringOperator>(); },
                     ByteBuilder().u8(0).str("abc").u8(9), 5});
    cases.push_back({"vec2int const", [] { return std::make_unique<Vector2IntOperator>(); },
                     ByteBuilder().u8(0).i32(1).i32(2), 9});
    cases.push_back({"vec4 const", [] { return std::make_unique<Vector4FloatOperator>(); },
                     ByteBuilder().u8(0).f32(1).f32(2).f32(3).f32(4), 17});
    cases.push_back(
        {"connected", [] { return std::make_unique<FloatOperator>(); }, ByteBuilder().u8(2).i32(5), 5});
    for (auto& c : cases) {
        auto op = c.make();
        ByteReader r(c.bytes.span());
        op->readParameters(r);
        EXPECT_EQ(r.offset(), c.consumed) << c.name;
    }
}

TEST(ValueOperators, UnknownModeKeepsTheDefault) {
    FloatOperator f(0.75f);
    ByteBuilder b;
    b.u8(3);
    ByteReader r(b.span());
    f.readParameters(r);
    EXPECT_EQ(f.getValue(), 0.75f);
    EXPECT_EQ(f.getVersion(), 1);
}

// With two inputs f takes neither 1 nor 2 but falls back to its stored 7. The string has exactly
// one input, so the source's "x" wins over its own "keep".
TEST(ValueOperators, TwoInputsKeepTheStoredValue) {
    FloatOperator a(1), b(2), f(7);
    f.addInput(&a);
    f.addInput(&b);
    EXPECT_EQ(f.getValue(), 7.0f);
    StringOperator s1(SimpleString("x")), s(SimpleString("keep"));
    s.addInput(&s1);
    EXPECT_EQ(s.getValue().str(), "x");
}

TEST(ValueOperators, LinkResolvesSourcesAndRejectsBadOnes) {
    ItemTable items;
    FloatOperator source(4.5f);
    StringOperator text(SimpleString("hello"));
    items.set(3, &source);
    items.set(4, &text);

    FloatOperator f;
    ByteBuilder b;
    b.u8(2).i32(3);
    ByteReader r(b.span());
    f.readParameters(r);
    // Besides finding the operator behind id 3, link enters f in that source's dependents, the
    // list through which later changes reach it.
    f.link(items);
    EXPECT_EQ(f.getValue(), 4.5f);
    EXPECT_EQ(source.dependents[0], &f);
    source.clearDirty();
    f.clearDirty();
    source.setValue(6);
    EXPECT_TRUE(f.isDirty());
    EXPECT_EQ(f.getValue(), 6.0f);

    StringOperator s;
    ByteBuilder sb;
    sb.u8(2).i32(4);
    ByteReader sr(sb.span());
    s.readParameters(sr);
    s.link(items);
    EXPECT_EQ(s.getValue().str(), "hello");

    struct Case {
        int32_t id;
        ErrorCode code;
    } cases[] = {{4, ErrorCode::WrongSourceClass},
                 {5, ErrorCode::BadItemId},
                 {0, ErrorCode::BadItemId},
                 {10000, ErrorCode::BadItemId},
                 {-7, ErrorCode::BadItemId}};
    // Reading accepts a bad id without complaint, and the error comes only from link. Id 4 exists
    // but holds a string; the other four ids have no item behind them.
    for (auto c : cases) {
        FloatOperator bad;
        ByteBuilder bb;
        bb.u8(2).i32(c.id);
        ByteReader br(bb.span());
        bad.readParameters(br);
        try {
            bad.link(items);
            FAIL() << c.id;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.code(), c.code) << c.id;
        }
    }
}

// link joins each component operator to the adapter component of the same index, so the composite
// itself gains no input.
TEST(CompositeOperators, LinkToAdapterComponentByComponent) {
    ItemTable items;
    Float3Adapter adapter;
    FloatOperator x(1), y(2);
    adapter.addInput(&x);
    adapter.addInput(&y); // no third input: component 2 reads 0
    items.set(9, &adapter);
    Float2Adapter wrongSize;
    items.set(10, &wrongSize);

    Vector3FloatOperator v;
    ByteBuilder b;
    b.u8(2).i32(9);
    ByteReader r(b.span());
    v.readParameters(r);
    v.link(items);
    EXPECT_EQ(v.getVector(), Vector3(1, 2, 0));
    EXPECT_EQ(v.inputs.size(), 0); // reached through its components

    // A change of an adapter input reaches the composite.
    v.clearDirty();
    x.setValue(5);
    EXPECT_TRUE(v.isDirty());
    EXPECT_EQ(v.getVector(), Vector3(5, 2, 0));

    // Sizes must match: a two-component adapter is refused for a three-component vector, not
    // filled up with a zero.
    Vector3FloatOperator mismatched;
    ByteBuilder mb;
    mb.u8(2).i32(10);
    ByteReader mr(mb.span());
    mismatched.readParameters(mr);
    EXPECT_THROW(mismatched.link(items), FormatError);

    // Integer composites round the adapter's floats.
    Float2Adapter pair;
    FloatOperator half(2.5f);
    pair.addInput(&half);
    items.set(11, &pair);
    Vector2IntOperator vi;
    ByteBuilder ib;
    ib.u8(2).i32(11);
    ByteReader ir(ib.span());
    vi.readParameters(ir);
    vi.link(items);
    EXPECT_EQ(vi.getComponents(), (std::array<int32_t, 2>{3, 0}));
}

TEST(CompositeOperators, AnimatedVectorReadsThreeCurvesWithOneTimeSource) {
    // The context is shared by the whole process, so receivers are counted from this starting size
    // and not from zero.
    int before = demoContext().localTimeReceivers.size();
    {
        Vector3FloatOperator v;
        ByteBuilder b;
        b.u8(1);
        // The curves go from 0 at time 0 to 10, 20 and 30 at time 1, so time 0.5 gives 5, 10 and
        // 15. The third integer matches the two keys that follow.
        for (int k = 0; k < 3; ++k)
            b.i32(0).i32(0).i32(2).key(0, 0).key(1, float(10 * (k + 1)));
        ByteReader r(b.span());
        v.readParameters(r);
        EXPECT_EQ(r.offset(), b.size());
        EXPECT_EQ(demoContext().localTimeReceivers.size(), before + 1);
        FloatOperator* timeSource = demoContext().localTimeReceivers[before];
        EXPECT_EQ(timeSource->dependents.size(), 3);
        for (int k = 0; k < 3; ++k) {
            Operator* component = v.componentOperator(k);
            ASSERT_EQ(component->inputs.size(), 1);
            EXPECT_EQ(component->inputs[0]->typeId(), AnimationOperator::kTypeId);
            EXPECT_EQ(component->inputs[0]->inputs[0], timeSource);
        }
        timeSource->setValue(0.5f);
        EXPECT_EQ(v.getVector(), Vector3(5, 10, 15));
    }
    // The time source unregisters with its owner.
    EXPECT_EQ(demoContext().localTimeReceivers.size(), before);
}

TEST(FloatAdapter, InvalidationReachesComponentsAndTheirDependents) {
    Float4Adapter adapter;
    FloatOperator in0(1);
    adapter.addInput(&in0);
    Vector4FloatOperator v;
    for (int k = 0; k < 4; ++k)
        v.componentOperator(k)->addInput(adapter.component(k));
    v.getComponents();
    v.clearDirty();
    // Only the difference is checked, since wiring the input may already have raised the version;
    // one change must raise it exactly once.
    int adapterVersion = adapter.getVersion();
    in0.setValue(3);
    EXPECT_EQ(adapter.getVersion(), adapterVersion + 1);
    EXPECT_TRUE(v.isDirty());
    auto c = v.getComponents();
    EXPECT_EQ(c[0], 3.0f);
    EXPECT_EQ(c[3], 0.0f); // no input 3
}
