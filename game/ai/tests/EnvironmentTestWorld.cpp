/*
 * Sets up and clears the shared world, cell partition, messages and weather around each test, and
 * provides helpers that prepare ground, water, temperature and objects in it. The world comes
 * first, since the partition and the cell lookups depend on it, and is shut down after the
 * partition is cleared. Place builds a standing object, and File builds on Place to make the
 * partition know it.
 */
#include "game/ai/tests/EnvironmentTestWorld.h"

#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"

namespace aitest
{
void EnvironmentWorldTest::SetUp()
{
    AISystemsTest::SetUp();
    ASSERT_TRUE(WORLD().Initialize(1, 9, 100.0f));
    ASSERT_TRUE(CELLPARTITIONSYSTEM().ReInit(true));
    MESSAGESYSTEM().ClearMessages();
    MESSAGESYSTEM().ClearObjectMessages();
    STATISTIC().Reset();
    SetTemperature(15.0f);
}

void EnvironmentWorldTest::TearDown()
{
    CELLPARTITIONSYSTEM().Clear();
    MESSAGESYSTEM().ClearMessages();
    MESSAGESYSTEM().ClearObjectMessages();
    AIWEATHERSYSTEM().Start();
    AIWEATHERSYSTEM().Stop();
    WORLD().Shutdown();
    AISystemsTest::TearDown();
}

GroundCell& EnvironmentWorldTest::Ground(int32_t cell)
{
    // The index is not checked, and the reference is into the world's own grid, so it must not be
    // kept past TearDown.
    return WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(cell)];
}

void EnvironmentWorldTest::Flood(int32_t cell, float surface)
{
    // Writes the two values straight into the cell; no simulation step runs, so neighbouring cells
    // stay as they are.
    WaterCell& water = WORLD().GetWaterSimulation()->GetCells()[static_cast<size_t>(cell)];
    water.volume = 1.0f;
    water.surface = surface;
}

void EnvironmentWorldTest::SetTemperature(float degrees)
{
    CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
    // Equal minimum and maximum leave the weather a single temperature to settle on.
    for (const char* key : {"mintemp", "maxtemp"})
        weather.GetSetting(key) = degrees;
    for (const char* key : {"minweather", "maxweather"})
        weather.GetSetting(key) = 0.0f;
    // One tick is a day here: every step moves the temperature by at least 3 degrees.
    for (int i = 0; i < 1000 && weather.GetTemperature() != degrees; ++i)
        weather.UpdateTemperature(EventData{});
    weather.UpdateWeather(EventData{});
    // The loop gives up after 1000 steps, so this catches a temperature that was never reached
    // exactly.
    ASSERT_EQ(weather.GetTemperature(), degrees);
}

std::shared_ptr<GameObject>
EnvironmentWorldTest::Place(uint32_t id, std::initializer_list<const char*> flags, float x, float y)
{
    auto object = MakeObject(id);
    for (const char* flag : flags)
        object->AddBoolVariable(flag, true);
    object->AddVec3Variable("translation", NiPoint3(x, y, 0.0f));
    object->AddVec3Variable("rotation", NiPoint3(0.0f, 0.0f, 0.0f));
    object->AddIntVariable("cell", WORLD().GetCellIndexAt(x, y));
    return object;
}

std::shared_ptr<GameObject>
EnvironmentWorldTest::File(uint32_t id, std::initializer_list<const char*> flags, float x, float y)
{
    auto object = Place(id, flags, x, y);
    // The flag is set before filing, so the partition already sees an actor when it takes the
    // object.
    object->AddBoolVariable("actor", true);
    EXPECT_TRUE(CELLPARTITIONSYSTEM().AddObject(object));
    return object;
}
} // namespace aitest
