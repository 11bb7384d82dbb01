#pragma once
// The value kinds of the game-object browser: every variable kind of a GameObject but the
// matrices, 20 single values and 16 lists, each with its text form, its reading back, and the
// browser's four steps over one kind (make rows, refresh rows, apply an edited row, save a row
// into the object's definition). Everything is written once over the kind; the browser calls
// the steps for the kinds in table order (kBrowserKinds).
//
// Texts: a value is written by ValueToWide and read by WideToValue (Conversions.h); a list is
// its elements' texts joined by "," and is read back token by token (SplitFirstToken at ","),
// so a trailing "," adds nothing and an empty text is the empty list. An empty list shows the
// empty text when its row is made and kEmptyListText from the next refresh on; that text reads
// back as the empty list.
#include "game/data/Conversions.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/world/GameObject.h"
#include "game/world/SymbolTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// One shown variable.
struct BrowserRow
{
    std::u16string text;                        // the value as shown and as edited
    VariableKind elementType = VariableKind::Long; // the kind of the value, or of one element
    int32_t variableId = -1;                    // SymbolTable id of the name
    bool knownParameter = false;                // the name has a data type: it can be saved
    bool isList = false;
    bool modified = false;                      // changed in the browser since the rows were made
};

// Rows by the variable's wide name, in ascending order of UTF-16 code units.
using BrowserRows = std::map<std::u16string, BrowserRow>;

inline constexpr char16_t kEmptyListText[] = u"Empty Vector";

namespace browser
{
// Kind properties: whether it is a list and the kind of its elements (itself for a single value).
template <VariableKind K>
struct KindInfo
{
    static constexpr bool kIsList = false;
    static constexpr VariableKind kElement = K;
};
#define TAMBER_BROWSER_LIST(List, Element)                                                     \
    template <>                                                                                \
    struct KindInfo<VariableKind::List>                                                        \
    {                                                                                          \
        static constexpr bool kIsList = true;                                                  \
        static constexpr VariableKind kElement = VariableKind::Element;                        \
    };
TAMBER_BROWSER_LIST(LongVector, Long)
TAMBER_BROWSER_LIST(ShortVector, Short)
TAMBER_BROWSER_LIST(CharVector, Char)
TAMBER_BROWSER_LIST(ULongVector, ULong)
TAMBER_BROWSER_LIST(UShortVector, UShort)
TAMBER_BROWSER_LIST(UCharVector, UChar)
TAMBER_BROWSER_LIST(FloatVector, Float)
TAMBER_BROWSER_LIST(DoubleVector, Double)
TAMBER_BROWSER_LIST(StringList, String)
TAMBER_BROWSER_LIST(WStringVector, WString)
TAMBER_BROWSER_LIST(BoolVector, Bool)
TAMBER_BROWSER_LIST(Int64Vector, Int64)
TAMBER_BROWSER_LIST(PositionVector, Position)
TAMBER_BROWSER_LIST(CellList, Int)
TAMBER_BROWSER_LIST(AnimCodeVector, AnimCode)
TAMBER_BROWSER_LIST(NeedList, NeedCode)
#undef TAMBER_BROWSER_LIST

// An edit is stored into the object for every kind but colours with alpha.
template <VariableKind K>
inline constexpr bool kAppliable = K != VariableKind::ColorA;
// A row is saved into the object's definition for every kind that has a data-type name, but
// colours with alpha.
template <VariableKind K>
inline constexpr bool kSavable =
    ObjectDefinitionStore::DataTypeName<K>() != nullptr && K != VariableKind::ColorA;

// The text of a value of the kind.
template <VariableKind K>
std::u16string ToText(const VariableValue<K>& value)
{
    if constexpr (KindInfo<K>::kIsList)
    {
        using Element = VariableValue<KindInfo<K>::kElement>;
        std::u16string text;
        bool first = true;
        for (const auto& element : value)
        {
            if (!first)
                text += u',';
            first = false;
            text += ValueToWide(static_cast<Element>(element));
        }
        return text;
    }
    else
        return ValueToWide(value);
}

// The text a refresh shows: an empty list shows kEmptyListText.
template <VariableKind K>
std::u16string ToRefreshedText(const VariableValue<K>& value)
{
    if constexpr (KindInfo<K>::kIsList)
        if (value.empty())
            return kEmptyListText;
    return ToText<K>(value);
}

// A text read as a value of the kind; never fails (what cannot be read is what WideToValue
// makes of it).
template <VariableKind K>
VariableValue<K> FromText(const std::u16string& text)
{
    if constexpr (KindInfo<K>::kIsList)
    {
        using Element = VariableValue<KindInfo<K>::kElement>;
        VariableValue<K> list;
        if (text == kEmptyListText)
            return list;
        std::u16string rest = text, token;
        while (SplitFirstToken(rest, token, u","))
            list.push_back(WideToValue<Element>(token));
        return list;
    }
    else
        return WideToValue<VariableValue<K>>(text);
}

inline std::u16string WideName(int32_t id)
{
    return NarrowToWide(SYMBOLTABLE().GetName(id));
}

// Fills the row for a variable of the kind as the row reader makes it.
template <VariableKind K>
void FillRow(BrowserRow& row, int32_t id, const std::u16string& text)
{
    row.variableId = id;
    row.knownParameter = DATA().HasParameterType(SYMBOLTABLE().GetName(id));
    if constexpr (KindInfo<K>::kIsList)
        row.text += text; // a name held by two kinds: the later list adds to the text
    else
        row.text = text;
    row.isList = KindInfo<K>::kIsList;
    row.elementType = KindInfo<K>::kElement;
    row.modified = false;
}

// Makes one row per variable of the kind (or refills the row of its name).
template <VariableKind K>
void ReadRows(BrowserRows& rows, const GameObject& object)
{
    for (const auto& [id, value] : object.GetTable<K>())
        FillRow<K>(rows[WideName(id)], id, ToText<K>(value));
}

// Rewrites the texts of the kind's rows from the object; a variable without a row gets one.
// No row is removed.
template <VariableKind K>
void RefreshRows(BrowserRows& rows, const GameObject& object)
{
    for (const auto& [id, value] : object.GetTable<K>())
    {
        auto [at, added] = rows.try_emplace(WideName(id));
        if (added)
            FillRow<K>(at->second, id, ToRefreshedText<K>(value));
        else
            at->second.text = ToRefreshedText<K>(value);
    }
}

// Stores the row's text into the object's variable of the kind; false when the row is of
// another kind or the object no longer has the variable. Nothing else is told.
template <VariableKind K>
bool ApplyRow(const BrowserRow& row, GameObject& object)
{
    if constexpr (!kAppliable<K>)
        return false;
    else
    {
        if (row.elementType != KindInfo<K>::kElement || row.isList != KindInfo<K>::kIsList)
            return false;
        VariableValue<K>* variable = object.Find<K>(row.variableId);
        if (!variable)
            return false;
        *variable = FromText<K>(row.text);
        return true;
    }
}

// Enters the row's text as the parameter of the object's item in the data store (the type
// checked against the registered one); false for a row of another kind, a kind that is not
// saved, or a refused type.
template <VariableKind K>
bool SaveRow(const BrowserRow& row, const GameObject& object)
{
    if constexpr (!kSavable<K>)
        return false;
    else
    {
        if (row.elementType != KindInfo<K>::kElement || row.isList != KindInfo<K>::kIsList)
            return false;
        return DATA().SetParameter<K>(SYMBOLTABLE().GetName(row.variableId),
                                      FromText<K>(row.text), object.GetName(),
                                      object.GetFolder());
    }
}

// The 36 kinds the browser shows, in the order it visits them.
template <VariableKind... Ks>
struct KindList
{
    template <class F>
    static void ForEach(F&& f)
    {
        (f.template operator()<Ks>(), ...);
    }
};
using BrowserKinds = KindList<
    VariableKind::Long, VariableKind::Short, VariableKind::Char, VariableKind::ULong,
    VariableKind::UShort, VariableKind::UChar, VariableKind::Float, VariableKind::Double,
    VariableKind::String, VariableKind::WString, VariableKind::Bool, VariableKind::Int64,
    VariableKind::Position, VariableKind::Vec3, VariableKind::Color, VariableKind::Int,
    VariableKind::AnimCode, VariableKind::NeedCode, VariableKind::ColorA,
    VariableKind::MorphState, VariableKind::LongVector, VariableKind::ShortVector,
    VariableKind::CharVector, VariableKind::ULongVector, VariableKind::UShortVector,
    VariableKind::UCharVector, VariableKind::FloatVector, VariableKind::DoubleVector,
    VariableKind::StringList, VariableKind::WStringVector, VariableKind::BoolVector,
    VariableKind::Int64Vector, VariableKind::PositionVector, VariableKind::CellList,
    VariableKind::AnimCodeVector, VariableKind::NeedList>;

// The steps over every kind, in table order.
inline void ReadAllRows(BrowserRows& rows, const GameObject& object)
{
    BrowserKinds::ForEach([&]<VariableKind K>() { ReadRows<K>(rows, object); });
}
inline void RefreshAllRows(BrowserRows& rows, const GameObject& object)
{
    BrowserKinds::ForEach([&]<VariableKind K>() { RefreshRows<K>(rows, object); });
}
// Each kind is asked whatever the others answered; at most one acts. Whether one stored.
inline bool ApplyToAll(const BrowserRow& row, GameObject& object)
{
    bool applied = false;
    BrowserKinds::ForEach([&]<VariableKind K>() { applied = ApplyRow<K>(row, object) || applied; });
    return applied;
}
inline bool SaveToAll(const BrowserRow& row, const GameObject& object)
{
    bool saved = false;
    BrowserKinds::ForEach([&]<VariableKind K>() { saved = SaveRow<K>(row, object) || saved; });
    return saved;
}
} // namespace browser
