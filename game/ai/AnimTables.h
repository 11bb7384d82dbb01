#pragma once
// The property tables of the animation codes: the ids of the object variables that describe an
// animation on an object (movement per play, offsets, sound, blend times), how the blend into
// and out of "stand" is shaped, the kind of movement, whether the movement is a rotation, and
// the animation shown instead when a model lacks one. Built in code once at start-up, before
// the need tables.
//
// Every reader is range-checked: a code outside 0 to 999 reads as "no variable" (-1), 0, false
// or "stand". Codes that come from object or save data are tested with IsValidAnimCode first.
#include "game/ai/AnimCodes.h"

#include <cstdint>
#include <functional>

// How the navigation's move blending shapes a blend.
enum AnimInterpolation : int32_t
{
    ANIMINTERP_SWITCH = 0, // switch at the end of the blend
    ANIMINTERP_LINEAR = 1,
    ANIMINTERP_QUADRATIC = 2,
};

// The kind of movement of an animation.
enum AnimType : int32_t
{
    ANIMTYPE_NONE = 0,
    ANIMTYPE_WATERSURFACE = 1, // water-surface turns, eating in water, water tricks
    ANIMTYPE_REST = 2,
    ANIMTYPE_WALK = 3, // walking and running
    ANIMTYPE_SWIM = 4,
    ANIMTYPE_DIVE = 5,
    ANIMTYPE_FLY = 6,
    ANIMTYPE_JUMP = 7,
    ANIMTYPE_HANG = 8,
    ANIMTYPE_STAIRS = 9,
};

class AnimTables
{
public:
    static constexpr int32_t kNoVariable = -1;
    static constexpr AnimCode kStand = AnimCode(110);
    // How many substitutes the graphics tries after the code itself.
    static constexpr int32_t kSubstituteSteps = 3;

    // Fills every table below (the name table first, when it is empty); always true.
    static bool SetUp();

    static bool IsValidAnimCode(int32_t code) { return code >= 0 && code < AnimCodes::kTableSize; }

    // Symbol-table ids of the per-animation variables, for named codes only.
    static int32_t GetMoveVariable(int32_t code);              // "move" + name
    static int32_t GetOffsetVariable(int32_t code);            // "offset" + name
    static int32_t GetHeadingVariable(int32_t code);           // "heading" + name
    static int32_t GetInteractorOffsetVariable(int32_t code);  // "interactoroffset" + name
    static int32_t GetInteractorHeadingVariable(int32_t code); // "interactorheading" + name
    static int32_t GetSoundVariable(int32_t code);             // "sound" + name
    static int32_t GetBlendInTimeVariable(int32_t code);       // "timestand2" + name
    static int32_t GetBlendOutTimeVariable(int32_t code);      // "time" + name + "2stand"

    static AnimInterpolation GetBlendFromStand(int32_t code);
    static AnimInterpolation GetBlendToStand(int32_t code);
    static AnimType GetAnimType(int32_t code);
    // Whether the animation's move variable is a rotation rather than a translation.
    static bool IsTurn(int32_t code);
    // The animation shown instead when a model has no sequence for the code.
    static AnimCode GetSubstitute(int32_t code);
    // The animation a model plays for the code: the code itself when the model has it, else
    // the first of up to three substitutes in turn that it has; 0 when none (the model keeps
    // the sequence it plays).
    static AnimCode FindPlayable(int32_t code, const std::function<bool(AnimCode)>& hasSequence);
};
