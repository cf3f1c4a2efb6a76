/*
 * Turns the format's enums into names, component counts and type ids, and holds the single table
 * of operator types. The table is built on the first call to operatorTypes, when each family
 * function appends its rows and the result is sorted by id; after that it is only read. Lookup by
 * id relies on that order, lookup by name scans the rows. At static initialisation the file also
 * hands out an id-to-name function, so messages can name a type.
 */
#include "scenefile/TypeTable.h"

#include <algorithm>
#include <cassert>

#include "core/FrameBudget.h"

namespace lantern {

const char* familyName(Family family) {
    switch (family) {
    case Family::Value:
        return "value";
    case Family::Animation:
        return "animation";
    case Family::Control:
        return "control";
    case Family::Math:
        return "math";
    case Family::Bitmap:
        return "bitmap";
    case Family::Mesh:
        return "mesh";
    case Family::Scene:
        return "scene";
    case Family::Render:
        return "render";
    case Family::Spline:
        return "spline";
    case Family::Array:
        return "array";
    case Family::Text:
        return "text";
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can warn
    // when a new family has no case.
    return "?";
}

const char* paramKindName(ParamKind kind) {
    switch (kind) {
    case ParamKind::Float:
        return "float";
    case ParamKind::Int:
        return "int";
    case ParamKind::String:
        return "string";
    case ParamKind::Color:
        return "color";
    case ParamKind::Vector2Float:
        return "vec2";
    case ParamKind::Vector2Int:
        return "vec2i";
    case ParamKind::Vector3Float:
        return "vec3";
    case ParamKind::Vector3Int:
        return "vec3i";
    case ParamKind::Vector4Float:
        return "vec4";
    }
    return "?";
}

int componentCount(ParamKind kind) {
    switch (kind) {
    case ParamKind::Color:
        return 4;
    case ParamKind::Vector2Float:
    case ParamKind::Vector2Int:
        return 2;
    case ParamKind::Vector3Float:
    case ParamKind::Vector3Int:
        return 3;
    case ParamKind::Vector4Float:
        return 4;
    // Float, Int and String end here, so a string counts as one component.
    default:
        return 1;
    }
}

int32_t valueTypeId(ParamKind kind) {
    switch (kind) {
    case ParamKind::Float:
        return 14;
    case ParamKind::Int:
        return 2;
    case ParamKind::String:
        return 104;
    case ParamKind::Color:
        return 1;
    case ParamKind::Vector2Float:
        return 3;
    case ParamKind::Vector2Int:
        return 4;
    case ParamKind::Vector3Float:
        return 5;
    case ParamKind::Vector3Int:
        return 6;
    case ParamKind::Vector4Float:
        return 7;
    }
    // No kind maps to 0, so 0 marks a value outside the enum.
    return 0;
}

int adapterComponents(Offer offer) {
    switch (offer) {
    case Offer::Adapter2:
        return 2;
    case Offer::Adapter3:
        return 3;
    case Offer::Adapter4:
        return 4;
    default:
        return 0;
    }
}

namespace {

std::vector<OperatorType> buildTable() {
    std::vector<OperatorType> table;
    addValueTypes(table);
    addControlTypes(table);
    addMathTypes(table);
    addBitmapTypes(table);
    addMeshTypes(table);
    addSceneTypes(table);
    addRenderTypes(table);
    addSplineTypes(table);
    addArrayTypes(table);
    addTextTypes(table);
    // Family ids interleave (control has 10 and 22, bitmap 17 and 18), so appending alone leaves
    // them out of order, and the binary search in findOperatorType would miss rows.
    std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return table;
}

} // namespace

const std::vector<OperatorType>& operatorTypes() {
    // Initialised once, even with concurrent first calls, and const afterwards, so row pointers
    // handed out stay valid until static destruction.
    static const std::vector<OperatorType> table = buildTable();
    return table;
}

const OperatorType* findOperatorType(int32_t id) {
    const auto& table = operatorTypes();
    auto it = std::lower_bound(table.begin(), table.end(), id,
                               [](const OperatorType& t, int32_t v) { return t.id < v; });
    // lower_bound stops at the first id not below the one sought; a missing id therefore lands on
    // a larger one or on end, and both give null.
    return it != table.end() && it->id == id ? &*it : nullptr;
}

namespace {
// Messages of the operator families name types through this.
const char* classNameOf(int32_t id) {
    const OperatorType* type = findOperatorType(id);
    // The text belongs to the static table's row, so the caller must not free it.
    return type ? type->name.c_str() : nullptr;
}
// The comma expression exists for its call: it runs during static initialisation and passes the
// function without calling it here.
const bool kNamesRegistered = (setOperatorTypeNames(classNameOf), true);
} // namespace

const OperatorType* findOperatorType(std::string_view className) {
    // Exact, case-sensitive match; were a name repeated, the row with the lowest id would win.
    for (const auto& t : operatorTypes())
        if (t.name == className) return &t;
    return nullptr;
}

} // namespace lantern
