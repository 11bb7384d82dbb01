#pragma once
// The property tables of the need codes: the ids of the object variables that carry a need's
// values, whether the panels list it, the satisfaction at which an actor acts on it, the
// animation that satisfies it and, the other way round, the need each animation or action
// code satisfies. Built in code once at start-up, after the animation tables.
//
// Every reader is range-checked: a need code outside 0 to 53 (an animation code outside 0 to
// 999) reads as "no variable" (-1), false, 0 or no need. Codes that come from object or save
// data are tested with IsValidNeedCode first, so that a damaged entry is dropped, not used.
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace need_tables
{
// The need property tables, read for every need of every actor on each update: in the header,
// so that a read is inlined.
struct Tables
{
    template <class T> using NeedTable = std::array<T, NeedCodes::kCount>;

    NeedTable<int32_t> satisfaction = need_codes::NoVariables<NeedCodes::kCount>();
    NeedTable<int32_t> use = need_codes::NoVariables<NeedCodes::kCount>();
    NeedTable<int32_t> speed = need_codes::NoVariables<NeedCodes::kCount>();
    NeedTable<int32_t> offer = need_codes::NoVariables<NeedCodes::kCount>();
    NeedTable<int32_t> production = need_codes::NoVariables<NeedCodes::kCount>();
    NeedTable<int32_t> objectList = need_codes::NoVariables<NeedCodes::kCount>();
    NeedTable<int32_t> objectListValue = need_codes::NoVariables<NeedCodes::kCount>();
    NeedTable<int32_t> objectListPosition = need_codes::NoVariables<NeedCodes::kCount>();
    NeedTable<int32_t> position = need_codes::NoVariables<NeedCodes::kCount>();
    NeedTable<bool> listedInPanels{};
    NeedTable<float> threshold{};
    NeedTable<AnimCode> animation{};
    std::array<NeedCode, AnimCodes::kTableSize> animationNeed{};
};
} // namespace need_tables

class NeedTables
{
public:
    static constexpr int32_t kNoVariable = -1;

    // Fills every table below (the name table first, when it is empty); always true. The need
    // variable, the initial satisfaction and the object-list flag are NeedCodes' own.
    static bool SetUp();

    static bool IsValidNeedCode(int32_t code) { return code >= 0 && code < NeedCodes::kCount; }

    // Symbol-table ids of the per-need variables: prefix + the need's name ("sat" + "fruit").
    // The three object-list keys exist only for codes with a name.
    static int32_t GetSatisfactionVariable(int32_t code) { return Id(s_Tables.satisfaction, code); }
    static int32_t GetUseVariable(int32_t code) { return Id(s_Tables.use, code); }
    static int32_t GetSpeedVariable(int32_t code) { return Id(s_Tables.speed, code); }
    static int32_t GetOfferVariable(int32_t code) { return Id(s_Tables.offer, code); }
    static int32_t GetProductionVariable(int32_t code) { return Id(s_Tables.production, code); }
    static int32_t GetObjectListVariable(int32_t code) { return Id(s_Tables.objectList, code); }
    // "list" + name + "value"
    static int32_t GetObjectListValueVariable(int32_t code)
    {
        return Id(s_Tables.objectListValue, code);
    }
    // "list" + name + "pos"
    static int32_t GetObjectListPositionVariable(int32_t code)
    {
        return Id(s_Tables.objectListPosition, code);
    }
    static int32_t GetPositionVariable(int32_t code) { return Id(s_Tables.position, code); }

    // Whether the information panels list the need.
    static bool IsListedInPanels(int32_t code)
    {
        return IsValidNeedCode(code) && s_Tables.listedInPanels[static_cast<size_t>(code)];
    }
    // An actor considers acting on the need when its satisfaction is at or below this.
    static float GetSatisfactionThreshold(int32_t code)
    {
        return IsValidNeedCode(code) ? s_Tables.threshold[static_cast<size_t>(code)] : 0.0f;
    }
    // The animation or action code that satisfies the need.
    static AnimCode GetNeedAnimation(int32_t code)
    {
        return IsValidNeedCode(code) ? s_Tables.animation[static_cast<size_t>(code)] : ANIM_NONE;
    }
    // The need that an animation or action code satisfies (0 to 999).
    static NeedCode GetAnimationNeed(int32_t animation)
    {
        return static_cast<uint32_t>(animation) < uint32_t{AnimCodes::kTableSize}
                   ? s_Tables.animationNeed[static_cast<size_t>(animation)]
                   : NEED_NONE;
    }

private:
    using NeedTable = need_tables::Tables::NeedTable<int32_t>;
    static constinit inline need_tables::Tables s_Tables{};

    static int32_t Id(const NeedTable& table, int32_t code)
    {
        return IsValidNeedCode(code) ? table[static_cast<size_t>(code)] : kNoVariable;
    }
};
