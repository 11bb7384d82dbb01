/*
 * Builds the enum of variable kinds and the compile-time facts about each kind from one macro
 * table, so that the two cannot drift apart. The table takes another macro as its argument and
 * applies it to every row; each user defines such a macro, expands the table once and undefines it
 * again. The enum comes first because the traits are specialised on its values, and VariableValue
 * then reads the type out of those traits. Code that knows the kind only at run time gets the name
 * from GetVariableKindName, which expands the same table.
 */
#pragma once
// The 37 kinds of game-object variables, in table order. Each kind has a stem (the part of its
// operations' names between Find and Variable), a value type, a kind name and, for the 23
// kinds that object files can declare, the data-type name of "datatypes.ini" (the kind name).
#include "game/world/VariableTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// X(Stem, value type, kind name, declarable in object files)
#define TAMBER_VARIABLE_KINDS(X)                                                               \
    X(Long, int32_t, "long", true)                                                             \
    X(Short, int16_t, "short", true)                                                           \
    X(Char, int8_t, "char", true)                                                              \
    X(ULong, uint32_t, "ulong", true)                                                          \
    X(UShort, uint16_t, "ushort", true)                                                        \
    X(UChar, uint8_t, "uchar", true)                                                           \
    X(Float, float, "float", true)                                                             \
    X(Double, double, "double", true)                                                          \
    X(String, std::string, "string", true)                                                     \
    X(WString, std::u16string, "wstring", false)                                               \
    X(Bool, bool, "bool", true)                                                                \
    X(Int64, int64_t, "int64", false)                                                          \
    X(Position, cPosition, "position", false)                                                  \
    X(Vec3, NiPoint3, "vec3float", true)                                                       \
    X(Color, NiColor, "nicolor", true)                                                         \
    X(Int, int32_t, "int", false)                                                              \
    X(AnimCode, AnimCode, "animcode", false)                                                   \
    X(NeedCode, NeedCode, "needcode", false)                                                   \
    X(ColorA, NiColorA, "nicolora", true)                                                      \
    X(MorphState, MorphState, "morphstate", false)                                             \
    X(Matrix3, NiMatrix3, "matrix3", false)                                                    \
    X(LongVector, std::vector<int32_t>, "long_vector", true)                                   \
    X(ShortVector, std::vector<int16_t>, "short_vector", true)                                 \
    X(CharVector, std::vector<int8_t>, "char_vector", true)                                    \
    X(ULongVector, std::vector<uint32_t>, "ulong_vector", true)                                \
    X(UShortVector, std::vector<uint16_t>, "ushort_vector", true)                              \
    X(UCharVector, std::vector<uint8_t>, "uchar_vector", true)                                 \
    X(FloatVector, std::vector<float>, "float_vector", true)                                   \
    X(DoubleVector, std::vector<double>, "double_vector", true)                                \
    X(StringList, std::vector<std::string>, "string_vector", true)                             \
    X(WStringVector, std::vector<std::u16string>, "wstring_vector", false)                     \
    X(BoolVector, std::vector<bool>, "bool_vector", true)                                      \
    X(Int64Vector, std::vector<int64_t>, "int64_vector", false)                                \
    X(PositionVector, std::vector<cPosition>, "position_vector", false)                        \
    X(CellList, std::vector<int32_t>, "int_vector", false)                                     \
    X(AnimCodeVector, std::vector<AnimCode>, "animcode_vector", false)                         \
    X(NeedList, std::vector<NeedCode>, "needcode_vector", false)

// The scope of the enum class matters: the stems AnimCode, NeedCode and MorphState are also the
// names of value types, and unscoped enumerators would hide those types in the rows expanded
// further down.
enum class VariableKind : int32_t
{
// Values follow the row order from 0: Long is 0, Bool is 10 and NeedList is 36. A row inserted in
// the middle raises the value of every kind below it, while a row added at the end changes only
// Count.
#define TAMBER_KIND_ENUM(Stem, Type, Name, Declarable) Stem,
    TAMBER_VARIABLE_KINDS(TAMBER_KIND_ENUM)
#undef TAMBER_KIND_ENUM
        Count
};

// The last row has the value 36, so Count and this constant are 37. Valid kinds run from 0 to
// kVariableKindCount - 1, and Count itself is no kind: it has no traits, so
// VariableValue<VariableKind::Count> does not compile.
inline constexpr int32_t kVariableKindCount = static_cast<int32_t>(VariableKind::Count);

// The value type of a kind: VariableValue<VariableKind::Float> is float.
template <VariableKind K>
struct VariableKindTraits;
// The mapping goes from kind to type only. Long and Int both hold int32_t, and LongVector and
// CellList both hold std::vector<int32_t>, so a value type alone does not tell the kind. A type
// written with a comma outside parentheses, such as a map of two types, would split into two macro
// arguments and needs an alias before it can stand in a row.
#define TAMBER_KIND_TRAITS(Stem, Type, Name, Declarable)                                       \
    template <>                                                                                \
    struct VariableKindTraits<VariableKind::Stem>                                              \
    {                                                                                          \
        using Value = Type;                                                                    \
        static constexpr const char* kName = Name;                                             \
        static constexpr bool kDeclarable = Declarable;                                        \
    };
// The Color row, for example, gives Value as NiColor, kName as "nicolor" and kDeclarable as true.
// The specialisations must stand before the first use of a kind's traits, as the primary template
// is only declared and has no members to fall back on.
TAMBER_VARIABLE_KINDS(TAMBER_KIND_TRAITS)
#undef TAMBER_KIND_TRAITS

template <VariableKind K>
using VariableValue = typename VariableKindTraits<K>::Value;

// The kind name ("long", "nicolora", "needcode_vector" ...) of a kind.
const char* GetVariableKindName(VariableKind kind);
