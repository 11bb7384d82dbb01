#pragma once
// Value types of game-object variables: the engine's math types and the game's own enumerations.
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "engine/main/Matrix33.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiPoint3.h"
#include "platform/pathengine/Position.h" // cPosition: x, y and mesh cell (-1: none)

#include <cstdint>

// NiMatrix3 is the name the variable tables use for the engine's 3x3 matrix (m[row][column]).
using NiMatrix3 = Matrix33;

// Appearance state of an object (0 plain, 1 female, 2 male, 3 dead, 4 egg, 5 young, 6 mutant;
// 7 to 12 decay stages, 20 diver).
enum MorphState : int32_t
{
    MORPH_DEFAULT = 0,
};
