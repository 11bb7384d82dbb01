/*
 * Narrows money and other amounts to 32 bits, holding them at the limits instead of letting them
 * overflow, and answers two yes-or-no questions about a game object from its variables.
 */
#include "game/economy/EconomyHelpers.h"

#include "game/behaviour/StateMachine.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <cmath>
#include <limits>

namespace economy
{
int32_t TruncateToInt32(double value)
{
    // NaN and out-of-range values must leave before the cast, which is undefined for them.
    // -2147483648.5 passes all three checks, because truncation still brings it to the smallest
    // 32-bit value.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483649.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t RoundMoney(float value)
{
    return TruncateToInt32(static_cast<double>(value + 0.5f));
}

int32_t ClampToInt32(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool IsDead(const GameObject& object)
{
    bool found = false;
    const int32_t state = object.FindLongVariable(AISTATE, found);
    return !found || state == AIStates::Dead;
}

bool IsOutsideZoo(const GameObject& object)
{
    bool found = false;
    return WORLD().IsCellLocked(object.FindIntVariable(CELL, found));
}

} // namespace economy
