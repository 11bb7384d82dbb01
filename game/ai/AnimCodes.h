#pragma once
// Animation codes: the numbers of the animations and actions of actors, with their names and
// the small classification functions on them.
#include <cstdint>

// 0 is no animation; the named codes lie between 110 and 414, every table has 1000 entries.
enum AnimCode : int32_t
{
    ANIM_NONE = 0,
};

class AnimCodes
{
public:
    static constexpr int32_t kTableSize = 1000;

    // Sizes the animation tables and fills the name table.
    static void _Initialize();
    // _Initialize, then the animation property tables; always true.
    static bool SetUpTables();
    // Empties the name table (all entries cleared, count 0).
    static void Clear();

    // Name of an animation code, or null when the code has none (or lies outside 0 to 999,
    // or the table is not filled).
    static const char* GetName(int32_t code);

    // Number of entries of the name table: 1000 after _Initialize, 0 after Clear.
    static int32_t GetCount();

    static bool IsEatAnim(int32_t code);  // 170 to 199
    static bool IsShowAnim(int32_t code); // jumps, play, impress, performance and tricks
    // The animation an animal plays when it performs, or trains, at a training level.
    static AnimCode GetPerformAnim(float trainingLevel);
    static AnimCode GetTrainingAnim(float trainingLevel);
};
