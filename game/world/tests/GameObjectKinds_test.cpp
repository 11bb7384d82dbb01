// Every variable kind's operations reach that kind's table and no other.
#include "game/world/GameObject.h"
#include "game/world/SymbolTable.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace
{
// A value of the type that differs from its default.
template <class T>
T KindSample()
{
    // The sample has to differ from a default-made value, because that is what a failed lookup
    // returns. The last branch serves the vector kinds: it builds the container from two samples
    // of its element type, so a vector of integers becomes {7, 7}. Branches that do not apply are
    // discarded at compile time, so a type without value_type is no problem as long as an earlier
    // branch takes it. A new kind that fits no branch stops the build here.
    if constexpr (std::is_same_v<T, bool>)
        return true;
    else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        return static_cast<T>(7);
    else if constexpr (std::is_same_v<T, std::string>)
        return "sample";
    else if constexpr (std::is_same_v<T, std::u16string>)
        return u"sample";
    else if constexpr (std::is_same_v<T, cPosition>)
        return cPosition{1, 2, 3};
    else if constexpr (std::is_same_v<T, NiPoint3>)
        return NiPoint3{1.0f, 2.0f, 3.0f};
    else if constexpr (std::is_same_v<T, NiColor>)
        return NiColor{0.1f, 0.2f, 0.3f};
    else if constexpr (std::is_same_v<T, NiColorA>)
        return NiColorA{0.1f, 0.2f, 0.3f, 0.4f};
    else if constexpr (std::is_same_v<T, NiMatrix3>)
        return NiMatrix3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    else
        return T{KindSample<typename T::value_type>(), KindSample<typename T::value_type>()};
}

std::string KindTestName(const char* kindName)
{
    // The kind's own name makes the variable name unique, so that each kind gets its own symbol id
    // and no two kinds compete for one name.
    return std::string("kindtest_") + kindName;
}
} // namespace

// Each kind's variable is added while the others' are there, so that a value landing in
// another kind's table shows as a wrong count; then the copy, a refused create and the remove.
TEST(GameObjectKinds, EveryOperationReachesTheKindsOwnTable)
{
    // Three objects share the work: this one holds every kind at first and loses them one by one,
    // the copy is taken while all are present, and the fresh one starts empty and gains them one
    // by one.
    GameObject object;
#define KINDTEST_ADD(Stem, Type, Name, Declarable)                                             \
    ASSERT_TRUE(object.Add##Stem##Variable(KindTestName(Name), KindSample<Type>())) << Name;
    // The kind list expands the macro once for each kind, so a newly listed kind is tested without
    // further code here. ASSERT ends the test at the first failed add, since the later checks rely
    // on all the variables being there.
    TAMBER_VARIABLE_KINDS(KINDTEST_ADD)
#undef KINDTEST_ADD

    const GameObject copy(object);
    // Starts with no variables, so that creating one here must report it as new, while the same
    // call on the filled object must report it as existing.
    GameObject fresh;
// The braces give each kind its own scope for name, id and stored, and the trace names the kind,
// because all expansions report the same source line. created starts as true, so the refused
// create has to set it to false itself. stored points into the object's table and must not be used
// after the remove. Comments inside the macro need the block form: a line comment would swallow
// the rest of the macro, since the backslashes join its lines.
#define KINDTEST_CHECK(Stem, Type, Name, Declarable)                                           \
    {                                                                                          \
        SCOPED_TRACE(Name);                                                                    \
        const std::string name = KindTestName(Name);                                           \
        const int32_t id = SYMBOLTABLE().GetOrAddId(name);                                     \
        EXPECT_EQ(object.GetTable<VariableKind::Stem>().size(), 1u);                           \
        bool found = false;                                                                    \
        EXPECT_TRUE(object.Find##Stem##VariableByName(name, found) == KindSample<Type>());     \
        EXPECT_TRUE(found);                                                                    \
        EXPECT_TRUE(object.Has##Stem##VariableByName(name));                                   \
        Type* stored = object.Find##Stem##VariableByName(name);                                \
        ASSERT_NE(stored, nullptr);                                                            \
        EXPECT_EQ(stored, object.Find##Stem##Variable(id));                                    \
                                                                                               \
        /* The copy has every kind but int64_vector. */                                        \
        const bool copied = VariableKind::Stem != VariableKind::Int64Vector;                   \
        EXPECT_EQ(copy.GetTable<VariableKind::Stem>().size(), copied ? 1u : 0u);               \
        EXPECT_EQ(copy.Has##Stem##Variable(id), copied);                                       \
        if (copied)                                                                            \
        {                                                                                      \
            EXPECT_TRUE(copy.Find##Stem##Variable(id, found) == KindSample<Type>());           \
        }                                                                                      \
                                                                                               \
        bool created = true;                                                                   \
        EXPECT_TRUE(object.Create##Stem##Variable(name, created) == Type{});                   \
        EXPECT_FALSE(created);                                                                 \
        EXPECT_TRUE(*stored == KindSample<Type>());                                            \
                                                                                               \
        EXPECT_TRUE(object.Remove##Stem##Variable(name));                                      \
        EXPECT_TRUE(object.GetTable<VariableKind::Stem>().empty());                            \
        EXPECT_FALSE(object.Has##Stem##VariableByName(name));                                  \
        EXPECT_EQ(object.Find##Stem##VariableByName(name), nullptr);                           \
        EXPECT_TRUE(object.Find##Stem##VariableByName(name, found) == Type{});                 \
        EXPECT_FALSE(found);                                                                   \
                                                                                               \
        Type& made = fresh.Create##Stem##Variable(name, created);                              \
        EXPECT_TRUE(created);                                                                  \
        EXPECT_TRUE(made == Type{});                                                           \
        made = KindSample<Type>();                                                             \
        EXPECT_EQ(fresh.Find##Stem##Variable(id), &made);                                      \
        EXPECT_EQ(fresh.GetTable<VariableKind::Stem>().size(), 1u);                            \
    }
    // Each kind is removed from the first object before the next is checked. A remove that also
    // hit another kind's table would therefore show there as a wrong count or a missing variable.
    // The copy is only read, so afterwards its index still has an entry for each kind except the
    // int64 vector.
    TAMBER_VARIABLE_KINDS(KINDTEST_CHECK)
#undef KINDTEST_CHECK
    // The copy's index holds the variables it copied, and only those.
    EXPECT_EQ(copy.GetVariableIndex().size(), static_cast<size_t>(kVariableKindCount - 1));
}
