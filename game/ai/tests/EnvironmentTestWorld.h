#pragma once
// A small world for the environment and decay controller tests: 9 x 9 cells 100 units apart
// (the outer two rings locked), its cell partition, a clean message system and the simulated
// weather held at a set temperature without rain. One game day per tick.
#include "game/ai/tests/AITestSupport.h"

#include "engine/main/NiPoint3.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

class GameObject;
struct GroundCell;

namespace aitest
{
class EnvironmentWorldTest : public AISystemsTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    static int32_t Cell(int32_t column, int32_t row) { return column + row * 9; }
    static GroundCell& Ground(int32_t cell);
    // Fills the cell with water up to the height (world units).
    static void Flood(int32_t cell, float surface);
    // Holds the simulated weather's temperature at the value, without rain.
    static void SetTemperature(float degrees);
    // An object with the id and the bool flags set, standing at (x, y) in the cell there.
    static std::shared_ptr<GameObject> Place(uint32_t id, std::initializer_list<const char*> flags,
                                             float x, float y);
    // Place, then filed with the cell partition as an actor.
    static std::shared_ptr<GameObject> File(uint32_t id, std::initializer_list<const char*> flags,
                                            float x, float y);
};
} // namespace aitest
