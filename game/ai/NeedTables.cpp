/*
 * Fills the lookup tables behind the NeedTables readers. SetUp makes sure the need names exist,
 * then walks the need codes once, joining prefixes and names into symbol ids and taking threshold
 * and animation from the two code-to-value functions. FillAnimationNeeds builds the opposite
 * direction, from animation to need, by hand-written lists and ranges. The two directions are
 * written separately, so a changed animation has to be edited in both.
 */
#include "game/ai/NeedTables.h"

#include "game/world/SymbolTable.h"

#include <array>
#include <initializer_list>
#include <string>

namespace
{
constexpr int32_t kNeeds = NeedCodes::kCount;
constexpr int32_t kAnims = AnimCodes::kTableSize;

bool InRange(int32_t code, int32_t first, int32_t last)
{
    return code >= first && code <= last;
}

float ThresholdOf(int32_t code)
{
    if (code == 1)
        return 0.85f;
    // Together the tests cover codes 1 to 53, so within the table only code 0 reaches the final 0.
    if (InRange(code, 2, 12) || InRange(code, 14, 33) || InRange(code, 44, 50) || code == 52)
        return 0.75f;
    if (code == 13 || code == 34)
        return 0.5f;
    if (InRange(code, 35, 43) || code == 51)
        return 0.85f;
    // Satisfaction is capped at 1, so a threshold of 1 is met at any level.
    if (code == 53)
        return 1.0f;
    return 0.0f;
}

int32_t NeedAnimationOf(int32_t code)
{
    // Each of these needs owns a pair of codes and the even one is its animation: 17 gives 170, 18
    // gives 172, 31 gives 198.
    if (InRange(code, 17, 31))
        return 170 + 2 * (code - 17);
    // 44 gives 418 and 50 gives 424; FillAnimationNeeds subtracts the same 374.
    if (InRange(code, 44, 50))
        return code + 374;
    switch (code)
    {
    case 1:
        return 121;
    case 2:
        return 146;
    case 3:
        return 152;
    case 4:
        return 163;
    case 5:
        return 124;
    case 6:
        return 134;
    case 7:
        return 141;
    case 8:
        return 210;
    case 9:
        return 249;
    case 10:
        return 202;
    case 11:
        return 206;
    case 12:
        return 216;
    case 13:
        return 205;
    case 14:
        return 217;
    case 15:
        return 212;
    case 16:
        return 204;
    case 33:
        return 208;
    case 34:
        return 218;
    case 35:
        return 201;
    case 36:
        return 203;
    case 37:
        return 406;
    case 38:
        return 129;
    case 39:
        return 411;
    case 40:
        return 414;
    case 41:
        return 412;
    case 42:
        return 417;
    case 43:
        return 415;
    case 51:
        return 407;
    case 52:
        return 416;
    default:
        return 0; // 0, 32 and 53
    }
}

// The list does not own its codes: they live as long as the array of entries in
// FillAnimationNeeds, so an entry must not outlive it.
struct NeedOfCodes
{
    int32_t need;
    std::initializer_list<int32_t> codes;
};

void FillAnimationNeeds(std::array<NeedCode, kAnims>& table)
{
    // Must come first: codes that no list or range below names keep NEED_NONE.
    table.fill(NEED_NONE);
    const NeedOfCodes lists[] = {
        {8, {117, 210, 228}},
        {1, {120, 121, 122, 260}},
        {5, {124, 165, 166, 450, 451, 458, 460, 464, 466}},
        {38, {129}},
        {2, {145, 146, 147, 253, 254, 274, 404, 463}},
        {3, {148, 149, 150, 152, 154, 155, 156, 157, 158}},
        {4, {160, 162, 163}},
        {35, {201}},
        {10, {202, 229}},
        {36, {203}},
        {16, {204}},
        {13, {205}},
        {11, {206, 207, 232, 233}},
        {33, {208, 209, 234, 235}},
        {15, {212}},
        {12, {216}},
        {14, {217}},
        {34, {218, 219, 223, 224}},
        {9, {249}},
        {40, {401, 414}},
        {37, {406}},
        {51, {407}},
        {39, {411}},
        {41, {412}},
        {43, {415}},
        {52, {416}},
        {42, {417}},
    };
    // The index is not checked, so each listed code must lie below kAnims.
    for (const NeedOfCodes& entry : lists)
        for (int32_t code : entry.codes)
            table[code] = NeedCode(entry.need);
    for (int32_t code = 131; code <= 135; ++code)
        table[code] = NeedCode(6);
    for (int32_t code = 140; code <= 144; ++code)
        table[code] = NeedCode(7);
    // Both codes of a pair lead to the same need: k = 14 files 198 and 199 under need 31.
    for (int32_t k = 0; k <= 14; ++k)
    {
        table[170 + 2 * k] = NeedCode(17 + k);
        table[171 + 2 * k] = NeedCode(17 + k);
    }
    // 304 is left out of the range and stays without a need.
    for (int32_t code = 300; code <= 311; ++code)
        if (code != 304)
            table[code] = NeedCode(53);
    for (int32_t code = 418; code <= 424; ++code)
        table[code] = NeedCode(code - 374);
}

} // namespace

bool NeedTables::SetUp()
{
    // The ids below are built from the names, so an empty name table has to be filled before the
    // loop.
    if (NeedCodes::GetCount() == 0)
        NeedCodes::_Initialize();
    need_tables::Tables& t = s_Tables;
    SymbolTable& symbols = SYMBOLTABLE();
    for (int32_t code = 0; code < kNeeds; ++code)
    {
        const std::string name = NeedCodes::GetName(code);
        // A code without a name gets the bare prefix as its variable, here "sat".
        t.satisfaction[code] = symbols.GetOrAddId("sat" + name);
        t.use[code] = symbols.GetOrAddId("use" + name);
        t.speed[code] = symbols.GetOrAddId("speed" + name);
        t.offer[code] = symbols.GetOrAddId("offer" + name);
        t.production[code] = symbols.GetOrAddId("prod" + name);
        if (!name.empty())
        {
            t.objectList[code] = symbols.GetOrAddId("list" + name);
            t.objectListValue[code] = symbols.GetOrAddId("list" + name + "value");
            t.objectListPosition[code] = symbols.GetOrAddId("list" + name + "pos");
        }
        else
        {
            // Stored explicitly, so that a nameless code has no list variables instead of sharing
            // the bare "list" keys.
            t.objectList[code] = kNoVariable;
            t.objectListValue[code] = kNoVariable;
            t.objectListPosition[code] = kNoVariable;
        }
        t.position[code] = symbols.GetOrAddId("pos" + name);

        // Leaves out 0, 7, 11, 13 and 15.
        t.listedInPanels[code] = InRange(code, 1, 6) || InRange(code, 8, 10) || code == 12 ||
                                 code == 14 || InRange(code, 16, 53);
        t.threshold[code] = ThresholdOf(code);
        t.animation[code] = AnimCode(NeedAnimationOf(code));
    }
    FillAnimationNeeds(t.animationNeed);
    return true;
}
