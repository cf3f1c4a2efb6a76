#include <gtest/gtest.h>

#include <set>

#include "loader/OperatorFactory.h"
#include "scenefile/TypeTable.h"

using namespace lantern;

namespace {

int dependentEntries(const Operator& parameter, const Operator& owner) {
    int n = 0;
    for (int32_t k = 0; k < parameter.dependents.size(); ++k)
        n += parameter.dependents[k] == &owner;
    return n;
}

} // namespace

TEST(TypeTable, IdsAreUniqueAndComplete) {
    std::set<int32_t> ids;
    std::set<std::string> names;
    for (const auto& t : operatorTypes()) {
        EXPECT_TRUE(ids.insert(t.id).second) << "duplicate id " << t.id;
        EXPECT_TRUE(names.insert(t.name).second) << "duplicate name " << t.name;
    }
    // Ids are never renumbered or reused: every id from 1 to the newest is
    // there, but 9, which no type ever had.
    ASSERT_FALSE(operatorTypes().empty());
    std::set<int32_t> expected;
    for (int32_t id = 1; id <= operatorTypes().back().id; ++id)
        if (id != 9) expected.insert(id);
    EXPECT_EQ(ids, expected);
    // The parameter-only types are the seven value kinds and the curve.
    std::set<int32_t> parameterOnly;
    for (const auto& t : operatorTypes())
        if (t.parameterOnly) parameterOnly.insert(t.id);
    EXPECT_EQ(parameterOnly, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(TypeTable, ParameterNamesAreUniquePerType) {
    for (const auto& t : operatorTypes()) {
        std::set<std::string> seen;
        for (const auto& f : t.extraFields)
            EXPECT_TRUE(seen.insert(f).second) << t.name << "." << f;
        for (const auto& p : t.params)
            EXPECT_TRUE(seen.insert(p.name).second) << t.name << "." << p.name;
    }
}

// The schema must say exactly what the class reads: same number of
// parameter operators, each of the schema's kind, and the class's id.
TEST(TypeTable, SchemaAgreesWithEveryConstructibleClass) {
    for (const auto& t : operatorTypes()) {
        auto op = constructOperator(t.id);
        if (!op) continue;
        EXPECT_EQ(op->typeId(), t.id) << t.name;
        if (t.id <= 7 || t.id == 14 || t.id == 104 || t.id == 8) continue; // their record is their own value
        ASSERT_EQ(op->parameterCount(), static_cast<int>(t.params.size())) << t.name;
        for (int i = 0; i < op->parameterCount(); ++i) {
            ASSERT_TRUE(op->parameter(i)) << t.name << " parameter " << i;
            EXPECT_EQ(op->parameter(i)->typeId(), valueTypeId(t.params[i].kind))
                << t.name << "." << t.params[i].name;
            // Every parameter invalidates its owner, exactly once: a second
            // entry would count each invalidation twice.
            EXPECT_EQ(dependentEntries(*op->parameter(i), *op), 1) << t.name << "." << t.params[i].name;
        }
        // Registering again adds nothing.
        op->registerAsDependent();
        for (int i = 0; i < op->parameterCount(); ++i)
            EXPECT_EQ(dependentEntries(*op->parameter(i), *op), 1) << t.name << "." << t.params[i].name;
    }
}

TEST(TypeTable, FactoryMakesOnlyFileLevelIds) {
    const int32_t past = operatorTypes().back().id + 1;
    for (int32_t id : {8, 9, 0, past, -1, 1, 7})
        EXPECT_EQ(createOperator(id), nullptr) << id;
    // Every other row of the table is made, as its own class.
    for (const auto& t : operatorTypes()) {
        if (t.parameterOnly) continue;
        auto op = createOperator(t.id);
        ASSERT_TRUE(op) << t.id << " " << t.name;
        EXPECT_EQ(op->typeId(), t.id) << t.name;
    }
    auto f = createOperator(14);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->typeId(), 14);
    auto s = createOperator(104);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->typeId(), 104);
}

// A row's default has one number per component (or none, for zero), ints
// only for int kinds and colours, bytes for colours, text only for texts.
TEST(TypeTable, RowDefaultsFitTheirKinds) {
    int given = 0;
    for (const auto& t : operatorTypes()) {
        for (const auto& p : t.params) {
            const auto& d = p.byDefault;
            const std::string where = t.name + "." + p.name;
            if (p.kind == ParamKind::String) {
                EXPECT_TRUE(d.numbers.empty()) << where;
                given += !d.text.empty();
                continue;
            }
            EXPECT_TRUE(d.text.empty()) << where;
            if (d.numbers.empty()) continue;
            ++given;
            EXPECT_EQ(d.numbers.size(), static_cast<size_t>(componentCount(p.kind))) << where;
            const bool ints = p.kind == ParamKind::Int || p.kind == ParamKind::Vector2Int ||
                              p.kind == ParamKind::Vector3Int || p.kind == ParamKind::Color;
            for (const auto& n : d.numbers) {
                if (ints) {
                    EXPECT_FALSE(n.isFloat) << where;
                }
                if (p.kind == ParamKind::Color) {
                    EXPECT_TRUE(n.intValue >= 0 && n.intValue <= 255) << where;
                }
            }
        }
    }
    EXPECT_GT(given, 0);
}
