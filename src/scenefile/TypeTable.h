#pragma once
// The operator type table: every type id of the file format with its class
// name, family and parameter schema. The reader, the writer, the authoring
// compiler and decompiler, `lantern info` and the tests all read this
// table; nothing else lists the types. It names no classes: the families
// register their constructors apart (loader/OperatorFactory.h), so the
// format can be read and written without linking any operator family.
//
// Each row also holds what the authoring text needs to know of a type
// without building it: the default of every parameter that a text leaves
// out, and what the type offers to a connected parameter. A test builds
// every class and checks the rows against it.
//
// Rows live with their family in scenefile/types/<Family>Types.cpp and are
// gathered into the one table here. Ids are never renumbered or reused.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace lantern {

enum class Family : uint8_t {
    Value,
    Animation,
    Control,
    Math,
    Bitmap,
    Mesh,
    Scene,
    Render,
    Spline,
    Array,
    Text
};
const char* familyName(Family family);

// The kind of a parameter operator, which fixes its constant encoding.
enum class ParamKind : uint8_t {
    Float,        // FloatOperator: float32
    Int,          // IntOperator: int32
    String,       // StringOperator: zero-terminated bytes
    Color,        // ColorOperator: uint32, byte 0 red
    Vector2Float, // 2 x float32
    Vector2Int,   // 2 x int32
    Vector3Float, // 3 x float32
    Vector3Int,   // 3 x int32
    Vector4Float, // 4 x float32
};
const char* paramKindName(ParamKind kind);
// Number of scalar components (and curve records when animated).
int componentCount(ParamKind kind);
// The type id of the value operator class of a kind (1..7, 14, 104).
int32_t valueTypeId(ParamKind kind);

// Records that follow the parameters and are not parameter records.
enum class SpecialRecord : uint8_t {
    None,
    Curve, // an animation curve record (only inside animated parameters)
    Png,   // a PNG image read in place; its own length
    Mesh,  // an embedded mesh record
};

// One number of a default as the row spells it: an int (12) or a float
// (0.5f). A float kind takes either; an int kind only ints. Plain double
// literals do not convert, so a row cannot round a value twice.
struct DefaultNumber {
    constexpr DefaultNumber(int v) : isFloat(false), intValue(v) {}
    constexpr DefaultNumber(float v) : isFloat(true), floatValue(v) {}
    bool isFloat;
    int32_t intValue = 0;
    float floatValue = 0;
};

// The authoring default of a parameter: what the compiler writes as the
// constant when the text leaves the parameter out, and what the decompiler
// leaves out again. Empty means zero (empty text). Otherwise one number
// per component; a colour has four, red, green, blue, alpha (0..255).
struct ParamDefault {
    std::vector<DefaultNumber> numbers;
    std::string text; // a string parameter's
    ParamDefault() = default;
    ParamDefault(std::initializer_list<DefaultNumber> n) : numbers(n) {}
    ParamDefault(const char* t) : text(t) {}
};

struct ParamSpec {
    std::string name; // lowerCamelCase; the authoring format's key
    ParamKind kind;
    ParamDefault byDefault = {};
};

// What an operator offers to a parameter connected to it (mode 2).
enum class Offer : uint8_t {
    Nothing,
    Float,    // its value is a float: feeds float and int parameters
    String,   // its value is a string: feeds string parameters
    Adapter2, // a float adapter of 2, 3 or 4 components, one input per
    Adapter3, // component: feeds vectors and colours of that many
    Adapter4, // components
};
// The components of an adapter offer; 0 for the others.
int adapterComponents(Offer offer);

struct OperatorType {
    int32_t id = 0;
    std::string name; // the class name
    Family family = Family::Value;
    // int32 fields read before the parameters (a canvas's width and height).
    std::vector<std::string> extraFields;
    std::vector<ParamSpec> params;
    SpecialRecord special = SpecialRecord::None;
    // Made only as a parameter of another operator (its owner's
    // constructor or an animated parameter record), never by the file's
    // operator records: ids 1..8.
    bool parameterOnly = false;
    Offer offers = Offer::Nothing;
};

// Every row, sorted by id.
const std::vector<OperatorType>& operatorTypes();
const OperatorType* findOperatorType(int32_t id);
const OperatorType* findOperatorType(std::string_view className);

// One function per family adds that family's rows.
void addValueTypes(std::vector<OperatorType>& table);
void addControlTypes(std::vector<OperatorType>& table);
void addMathTypes(std::vector<OperatorType>& table);
void addBitmapTypes(std::vector<OperatorType>& table);
void addMeshTypes(std::vector<OperatorType>& table);
void addSceneTypes(std::vector<OperatorType>& table);
void addRenderTypes(std::vector<OperatorType>& table);
void addSplineTypes(std::vector<OperatorType>& table);
void addArrayTypes(std::vector<OperatorType>& table);
void addTextTypes(std::vector<OperatorType>& table);

} // namespace lantern
