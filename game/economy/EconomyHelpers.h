#pragma once
// Small rules the economy and the statistics share.
#include <cstdint>
#include <string>
#include <string_view>

class GameObject;

namespace economy
{
// A money amount from a single-precision product: plus 0.5, truncated toward zero (so
// non-negative values round half up), held within 32 bits (NaN gives 0).
int32_t RoundMoney(float value);
// Truncated toward zero and held within 32 bits (NaN gives 0).
int32_t TruncateToInt32(double value);
// A 64-bit amount held within 32 bits.
int32_t ClampToInt32(int64_t value);
// An animal is dead when its AISTATE is the dead state or it has none.
bool IsDead(const GameObject& object);
// Whether the object stands outside the zoo: the cell named by its CELL variable is locked for
// building (a cell off the map counts as locked).
bool IsOutsideZoo(const GameObject& object);
} // namespace economy
