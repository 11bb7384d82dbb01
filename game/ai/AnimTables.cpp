/*
 * Builds one table per property of an animation, each indexed directly by the code, and serves
 * them through range-checked readers. SetUp fills them all: the variable ids from the names in
 * AnimCodes through the symbol table, the rest from the fixed lists and ranges here. The tables
 * are shared by the whole process and have no lock, so SetUp has to finish before the readers are
 * used. FindPlayable follows the substitute table step by step until the caller's test accepts an
 * animation.
 */
#include "game/ai/AnimTables.h"

#include "game/world/SymbolTable.h"

#include <array>
#include <initializer_list>
#include <string>

namespace
{
constexpr int32_t kAnims = AnimCodes::kTableSize;

template <class T> using AnimTable = std::array<T, kAnims>;

// Being constexpr, this lets g_tables be built before any code runs, with -1 in every id, so that
// a look-up made before SetUp reports no variable rather than id 0.
constexpr AnimTable<int32_t> FilledIds()
{
    AnimTable<int32_t> ids;
    ids.fill(AnimTables::kNoVariable);
    return ids;
}

struct Tables
{
    AnimTable<int32_t> move = FilledIds();
    AnimTable<int32_t> offset = FilledIds();
    AnimTable<int32_t> heading = FilledIds();
    AnimTable<int32_t> interactorOffset = FilledIds();
    AnimTable<int32_t> interactorHeading = FilledIds();
    AnimTable<int32_t> sound = FilledIds();
    AnimTable<int32_t> blendInTime = FilledIds();
    AnimTable<int32_t> blendOutTime = FilledIds();
    // The tables from here on start zeroed, so before SetUp the substitute of a code in range is 0
    // and not stand.
    AnimTable<AnimInterpolation> blendFromStand{};
    AnimTable<AnimInterpolation> blendToStand{};
    AnimTable<AnimType> type{};
    AnimTable<bool> turn{};
    AnimTable<AnimCode> substitute{};
};

// Constant-initialised, so that the many look-ups of a tick need no guard of a first use.
constinit Tables g_tables;

Tables& GetTables()
{
    return g_tables;
}

bool InRange(int32_t code, int32_t first, int32_t last)
{
    return code >= first && code <= last;
}

// The ranges do not overlap, so the order of the tests does not matter. A number needs no name to
// get a type, and one outside the ranges, such as 254 (backflip), gets none.
AnimType TypeOf(int32_t c)
{
    if (InRange(c, 130, 132) || c == 179 || c == 181 || c == 183 || InRange(c, 223, 229) ||
        InRange(c, 270, 278))
        return ANIMTYPE_WATERSURFACE;
    if (c == 129 || InRange(c, 231, 235))
        return ANIMTYPE_REST;
    if (InRange(c, 113, 116) || InRange(c, 120, 128) || c == 250 || c == 251 || c == 253)
        return ANIMTYPE_WALK;
    if (InRange(c, 133, 135))
        return ANIMTYPE_SWIM;
    if (InRange(c, 140, 144))
        return ANIMTYPE_DIVE;
    if (InRange(c, 148, 158))
        return ANIMTYPE_FLY;
    if (InRange(c, 145, 147))
        return ANIMTYPE_JUMP;
    if (InRange(c, 160, 163))
        return ANIMTYPE_HANG;
    if (c == 165 || c == 166)
        return ANIMTYPE_STAIRS;
    return ANIMTYPE_NONE;
}

struct Substitutes
{
    int32_t substitute;
    std::initializer_list<int32_t> codes;
};

void FillSubstitutes(AnimTable<AnimCode>& table)
{
    // The fill has to come first, because the rows below overwrite single codes; whatever they
    // leave out falls back to stand.
    table.fill(AnimTables::kStand);
    // Each row holds the substitute and then the codes it replaces. Rows chain: 261 leads to 250,
    // then 114, then 110. Some chains never reach stand, since 130 and 134 name each other and 200
    // names itself, so a walk along them needs a step limit. No code is in two rows; if one were,
    // the later row would win.
    const Substitutes lists[] = {
        {114, {111, 112, 113, 115, 116, 121, 123, 125, 126, 127, 128, 250, 251, 253}},
        {116, {254}},
        {117, {210}},
        {119, {412, 418, 419, 420, 421, 422, 423, 424}},
        {121, {120, 122, 260}},
        {124, {165}},
        {125, {124}},
        {126, {166}},
        {128, {255}},
        {129, {202}},
        {130, {134, 223, 224, 225, 227, 229, 274, 276, 278}},
        {134, {130, 131, 132, 133, 135, 141, 270, 271, 272, 273}},
        {141, {140, 142, 143, 144, 409}},
        {152, {145, 148, 149, 150, 151, 153, 154, 156, 157, 158}},
        {154, {146}},
        {155, {147, 152}},
        {161, {155, 160, 162, 163}},
        {200, {200, 226, 400}},
        {201, {203, 231}},
        {202, {217}},
        {203, {204}},
        {211, {117, 249}},
        {220, {171, 173, 175, 177, 185, 187, 189, 191, 193, 195, 197, 199}},
        {226, {161}},
        {227, {179, 181, 183}},
        {231, {170, 172, 174, 176, 178, 180, 182, 184, 186, 188, 190, 192, 194, 196, 198, 220}},
        {232, {206}},
        {233, {207}},
        {234, {208}},
        {235, {209}},
        {250, {261}},
        {258, {259}},
        {259, {211}},
        {410, {167, 201, 415, 416, 417}},
    };
    for (const Substitutes& entry : lists)
        for (int32_t code : entry.codes)
            table[code] = AnimCode(entry.substitute);
}

int32_t Lookup(const AnimTable<int32_t>& table, int32_t code)
{
    // Gives -1 both for a code out of range and for a number without a name.
    return AnimTables::IsValidAnimCode(code) ? table[code] : AnimTables::kNoVariable;
}
} // namespace

bool AnimTables::SetUp()
{
    // With an empty name table every code would be skipped below and the variable ids would stay
    // at -1.
    if (AnimCodes::GetCount() == 0)
        AnimCodes::_Initialize();
    Tables& t = GetTables();
    SymbolTable& symbols = SYMBOLTABLE();
    for (int32_t code = 0; code < kAnims; ++code)
    {
        const char* name = AnimCodes::GetName(code);
        if (!name)
            continue;
        // For code 121, named "run", the symbols are "moverun", "offsetrun" and so on, with the
        // blend times as "timestand2run" and "timerun2stand".
        const std::string n(name);
        t.move[code] = symbols.GetOrAddId("move" + n);
        t.offset[code] = symbols.GetOrAddId("offset" + n);
        t.heading[code] = symbols.GetOrAddId("heading" + n);
        t.interactorOffset[code] = symbols.GetOrAddId("interactoroffset" + n);
        t.interactorHeading[code] = symbols.GetOrAddId("interactorheading" + n);
        t.sound[code] = symbols.GetOrAddId("sound" + n);
        t.blendInTime[code] = symbols.GetOrAddId("timestand2" + n);
        t.blendOutTime[code] = symbols.GetOrAddId("time" + n + "2stand");
    }

    t.blendFromStand.fill(ANIMINTERP_SWITCH);
    for (int32_t code : {111, 112, 116, 121, 123, 124, 127, 128, 131, 132, 134, 165, 166, 270})
        t.blendFromStand[code] = ANIMINTERP_LINEAR;
    t.blendToStand.fill(ANIMINTERP_SWITCH);
    // Codes 114, 125 and 126 are in this list but not in the one above: walk switches when it
    // follows stand, yet blends linearly on the way back.
    for (int32_t code :
         {111, 112, 114, 116, 121, 123, 124, 125, 126, 127, 128, 131, 132, 134, 165, 166, 270})
        t.blendToStand[code] = ANIMINTERP_LINEAR;

    for (int32_t code = 0; code < kAnims; ++code)
        t.type[code] = TypeOf(code);
    t.turn.fill(false);
    // 160 and 162 (hangleft, hangright) count as rotations, while 113 (walkleft) and 133
    // (swimleft) do not.
    for (int32_t code : {111, 112, 131, 132, 149, 150, 160, 162})
        t.turn[code] = true;

    FillSubstitutes(t.substitute);
    return true;
}

int32_t AnimTables::GetMoveVariable(int32_t code)
{
    return Lookup(GetTables().move, code);
}

int32_t AnimTables::GetOffsetVariable(int32_t code)
{
    return Lookup(GetTables().offset, code);
}

int32_t AnimTables::GetHeadingVariable(int32_t code)
{
    return Lookup(GetTables().heading, code);
}

int32_t AnimTables::GetInteractorOffsetVariable(int32_t code)
{
    return Lookup(GetTables().interactorOffset, code);
}

int32_t AnimTables::GetInteractorHeadingVariable(int32_t code)
{
    return Lookup(GetTables().interactorHeading, code);
}

int32_t AnimTables::GetSoundVariable(int32_t code)
{
    return Lookup(GetTables().sound, code);
}

int32_t AnimTables::GetBlendInTimeVariable(int32_t code)
{
    return Lookup(GetTables().blendInTime, code);
}

int32_t AnimTables::GetBlendOutTimeVariable(int32_t code)
{
    return Lookup(GetTables().blendOutTime, code);
}

AnimInterpolation AnimTables::GetBlendFromStand(int32_t code)
{
    return IsValidAnimCode(code) ? GetTables().blendFromStand[code] : ANIMINTERP_SWITCH;
}

AnimInterpolation AnimTables::GetBlendToStand(int32_t code)
{
    return IsValidAnimCode(code) ? GetTables().blendToStand[code] : ANIMINTERP_SWITCH;
}

AnimType AnimTables::GetAnimType(int32_t code)
{
    return IsValidAnimCode(code) ? GetTables().type[code] : ANIMTYPE_NONE;
}

bool AnimTables::IsTurn(int32_t code)
{
    return IsValidAnimCode(code) && GetTables().turn[code];
}

AnimCode AnimTables::GetSubstitute(int32_t code)
{
    return IsValidAnimCode(code) ? GetTables().substitute[code] : kStand;
}

AnimCode AnimTables::FindPlayable(int32_t code, const std::function<bool(AnimCode)>& hasSequence)
{
    // Calling an empty std::function would throw, so it is refused here together with a code out
    // of range.
    if (!IsValidAnimCode(code) || !hasSequence)
        return ANIM_NONE;
    AnimCode candidate = AnimCode(code);
    // The bound is inclusive: the code and three substitutes make four tests. Code 170 tries 170,
    // 231, 201 and 410 and then gives up, although 410 would lead on to stand. Code 134 tries 134,
    // 130, 134 and 130, so the test can be asked twice about the same code.
    for (int32_t step = 0; step <= kSubstituteSteps; ++step)
    {
        if (hasSequence(candidate))
            return candidate;
        candidate = GetSubstitute(candidate);
    }
    return ANIM_NONE;
}
