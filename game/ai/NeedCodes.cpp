/*
 * Builds the tables that describe the need codes. SetUpTables fills the name table first, because
 * the variable ids are looked up by those names, then sets the initial satisfactions and
 * object-list flags, and last hands over to NeedTables. Clear empties only the names; the property
 * arrays of the class keep their values.
 */
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"

#include "game/world/SymbolTable.h"

#include <array>
#include <cstddef>
#include <vector>

namespace
{
struct NamedCode
{
    int32_t code;
    const char* name;
};

// _Initialize uses these codes as indexes without a check, so they must stay within 0 to kCount -
// 1.
constexpr NamedCode kNeedNames[] = {
    {1, "run"},         {2, "jump"},           {3, "fly"},         {4, "overhand"},
    {5, "climb"},       {6, "swim"},           {7, "dive"},        {8, "play"},
    {9, "perform"},     {10, "rest"},          {11, "preen"},      {12, "scrape"},
    {13, "shit"},       {14, "wallow"},        {15, "dry"},        {16, "water"},
    {17, "forage"},     {18, "fruit"},         {19, "vegetable"},  {20, "grain"},
    {21, "flesh"},      {22, "fish"},          {23, "seafood"},    {24, "mineral"},
    {25, "insect"},     {26, "bamboo"},        {27, "eucalyptus"}, {28, "nectar"},
    {29, "dung"},       {30, "rotten"},        {31, "petrol"},     {32, "gene"},
    {33, "cleanother"}, {34, "copulate"},      {35, "eat"},        {36, "drink"},
    {37, "toilet"},     {38, "relax"},         {39, "ride"},       {40, "watch"},
    {41, "stroke"},     {42, "shopping"},      {43, "money"},      {44, "feedforage"},
    {45, "feedfruit"},  {46, "feedvegetable"}, {47, "feedgrain"},  {51, "garbage"},
    {52, "donation"},   {53, "work"},
};

// Points at the string literals above; null marks a code without a name.
std::vector<const char*> g_names; // index = code

// Runs of codes that share a value are tested first and the switch holds the rest. The run 43 to
// 52 also covers the nameless 48 to 50, which get 1.
float InitialSatisfactionOf(int32_t code)
{
    if (code >= 4 && code <= 6)
        return 0.6f;
    if (code >= 17 && code <= 23)
        return 0.5f;
    if (code >= 25 && code <= 32)
        return 0.5f;
    if (code >= 43 && code <= 52)
        return 1.0f;
    switch (code)
    {
    case 1: return 0.8f;
    case 2: return 0.5f;
    case 3: return 0.7f;
    case 7: return 0.8f;
    case 8: return 0.6f;
    case 9: return 1.0f;
    case 10: return 1.0f;
    case 11: return 0.6f;
    case 12: return 0.5f;
    case 13: return 1.0f;
    case 14: return 0.5f;
    case 15: return 0.8f;
    case 16: return 0.6f;
    case 24: return 0.6f;
    case 33: return 0.7f;
    case 34: return 1.0f;
    case 35: return 0.7f;
    case 36: return 0.6f;
    case 37: return 1.0f;
    case 38: return 0.9f;
    case 39: return 0.7f;
    case 40: return 0.6f;
    case 41: return 0.7f;
    case 42: return 0.6f;
    default: return 0.0f; // 0 and 53
    }
}
} // namespace

void NeedCodes::_Initialize()
{
    // Starting from all null leaves codes missing from kNeedNames nameless, on a repeated call
    // too.
    g_names.assign(kCount, nullptr);
    for (const NamedCode& n : kNeedNames)
        g_names[n.code] = n.name;
}

void NeedCodes::Clear()
{
    g_names.clear();
}

bool NeedCodes::SetUpTables()
{
    _Initialize();
    SymbolTable& symbols = SYMBOLTABLE();
    for (int32_t code = 0; code < kCount; ++code)
    {
        // Code 1 asks for "needrun"; the nameless 0, 48, 49 and 50 all ask for plain "need".
        s_NeedVariable[code] = symbols.GetOrAddId("need" + GetName(code));
        s_InitialSatisfaction[code] = InitialSatisfactionOf(code);
        // False for 0, "rest", "preen" and "dry"; when such a need is dropped,
        // NeedController::ReconcileNeeds removes a "pos" variable instead of a list.
        s_HasObjectList[code] = code >= 1 && code != 10 && code != 11 && code != 15;
    }
    return NeedTables::SetUp();
}

std::string NeedCodes::GetName(int32_t code)
{
    if (code < 0 || static_cast<size_t>(code) >= g_names.size() || !g_names[code])
        return std::string();
    return g_names[code];
}

int32_t NeedCodes::GetCount()
{
    return static_cast<int32_t>(g_names.size());
}
