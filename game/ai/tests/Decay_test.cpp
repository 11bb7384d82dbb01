/*
 * Runs the decay controllers over objects with hand-set variables and checks how decay grows, when
 * it deletes an object, and how it reaches the object's appearance. Make registers a controller
 * with an interval of 5 ticks, and UpdateOnce moves the shared tick count through one such
 * interval. Growth per update is speed times the part of a day that the interval covers, so the
 * results depend on the 175 ticks a day set by the fixture. Weather and world are shared too,
 * which is why rain is switched off around the tests and the water test shuts its world down.
 */
#include "game/ai/tests/AITestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/DecayController.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

using aitest::MakeObject;

namespace
{
class DecayTest : public aitest::AISystemsTest
{
protected:
    void SetUp() override
    {
        aitest::AISystemsTest::SetUp();
        GLOBALDATE().SetTicksPerDay(175);
        SetRain(false);
    }
    void TearDown() override
    {
        // Rain goes off while the systems that SetRain calls are still set up, hence before the
        // base class.
        SetRain(false);
        aitest::AISystemsTest::TearDown();
    }

    // Registers the controller under the settings item "decay5" (interval 5).
    template <class Controller> NiPointer<Controller> Make()
    {
        NiPointer<Controller> controller = new Controller;
        // Registering comes before ReadBaseSettings, since the name given here is what the
        // settings are found by.
        AISYSTEM().RegisterController("decay5", controller);
        controller->ReadBaseSettings();
        return controller;
    }

    // One update of every object: each gets its turn within one interval of ticks.
    static void UpdateOnce(AIController& controller)
    {
        // Starting at tick 0 with interval 5, this runs ticks 0 to 4 and leaves the count at 5, so
        // the next call goes on without running a tick twice.
        const int64_t start = AISYSTEM().GetTickCount();
        for (int64_t tick = start; tick < start + controller.GetInterval(); ++tick)
        {
            AISYSTEM().SetTickCount(tick);
            controller.Update();
        }
        AISYSTEM().SetTickCount(start + controller.GetInterval());
    }

    // The object manager keeps the object alive, so a caller may ignore the returned pointer and
    // look the object up by id.
    static std::shared_ptr<GameObject> Decaying(uint32_t id, float decay, float speed)
    {
        auto object = MakeObject(id);
        object->AddFloatVariable("decay", decay);
        object->AddFloatVariable("decayspeed", speed);
        return object;
    }

    // Rain above 0, or none: the weather held at 0.9 or 0 with one update of a day per tick.
    static void SetRain(bool on)
    {
        CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
        // Decay depends on the ticks per day, so the value in force is saved here and put back
        // after the weather update.
        const int64_t ticksPerDay = GLOBALDATE().GetTicksPerDay();
        GLOBALDATE().SetTicksPerDay(1);
        // With minimum and maximum equal, the weather has a single value to settle on and the
        // result is repeatable.
        weather.GetSetting("minweather") = on ? 0.9f : 0.0f;
        weather.GetSetting("maxweather") = on ? 0.9f : 0.0f;
        weather.UpdateWeather(EventData{});
        GLOBALDATE().SetTicksPerDay(ticksPerDay);
    }

    static float Decay(const GameObject& object)
    {
        // The flag is ignored, so this cannot tell a missing variable from a stored value; use
        // HasFloatVariable where absence matters.
        bool found = false;
        return object.FindFloatVariable(DECAY, found);
    }
};
} // namespace

TEST_F(DecayTest, DecayRisesToItsMaximum)
{
    NiPointer<DecayController> controller = Make<DecayController>();
    ASSERT_EQ(controller->GetInterval(), 5);
    auto slow = Decaying(10, 0.0f, 0.35f);    // 5 / 175 days x 0.35 = 0.01 per update
    auto capped = Decaying(11, 0.99f, 1.75f); // + 0.05
    capped->AddFloatVariable("maxdecay", 1.0f);
    auto bare = MakeObject(12);
    bare->AddFloatVariable("decayspeed", 1.0f);
    for (uint32_t id : {10u, 11u, 12u})
        controller->AddObject(id);

    UpdateOnce(*controller);
    EXPECT_FLOAT_EQ(Decay(*slow), 0.01f);
    EXPECT_EQ(Decay(*capped), 1.0f);
    EXPECT_FALSE(bare->HasFloatVariable(DECAY)); // nothing written for an absent DECAY
    // With the first update this makes 120 steps of 0.01, or 1.2 without a limit. The object has
    // no maxdecay of its own, yet it stops at exactly 1.
    for (int i = 1; i < 120; ++i)
        UpdateOnce(*controller);
    EXPECT_EQ(Decay(*slow), 1.0f);
    EXPECT_EQ(Decay(*capped), 1.0f);
}

TEST_F(DecayTest, DecayDestroyDeletesAtOne)
{
    NiPointer<DecayDestroyController> controller = Make<DecayDestroyController>();
    Decaying(20, 0.0f, 0.35f);
    auto bare = MakeObject(21);
    // At this speed a single update would add 100 * 5 / 175, about 2.9, so the object survives
    // only because it has no decay variable.
    bare->AddFloatVariable("decayspeed", 100.0f);
    controller->AddObject(20);
    controller->AddObject(21);

    int updates = 0;
    // The bound of 200 ends the loop if the object is never deleted; the checks below then fail
    // instead of the test hanging.
    while (GAMEOBJECTMANAGER().HasObject(20) && updates < 200)
    {
        UpdateOnce(*controller);
        ++updates;
    }
    // 100 updates of 0.01, give or take the rounding of the sum.
    EXPECT_GE(updates, 100);
    EXPECT_LE(updates, 101);
    EXPECT_FALSE(GAMEOBJECTMANAGER().HasObject(20));
    // The controller must also forget the id of the object it deleted, or it would keep visiting
    // an id that no longer exists.
    EXPECT_EQ(controller->GetObjectIds(), std::vector<uint32_t>{21});
    EXPECT_TRUE(GAMEOBJECTMANAGER().HasObject(21));
    EXPECT_FALSE(bare->HasFloatVariable(DECAY));
}

TEST_F(DecayTest, DungDecaysAHundredTimesFasterInTheRain)
{
    NiPointer<DecayDestroyController> controller = Make<DecayDestroyController>();
    auto dung = Decaying(30, 0.0f, 0.035f);
    dung->AddBoolVariable("shit", true);
    auto rubbish = Decaying(31, 0.0f, 0.035f);
    controller->AddObject(30);
    controller->AddObject(31);

    SetRain(true);
    ASSERT_GT(AIWEATHERSYSTEM().GetRain(), 0.0f);
    UpdateOnce(*controller);
    // One update adds 0.035 * 5 / 175 = 0.001. Dung gets a hundred times that, while rubbish in
    // the same rain keeps the plain rate.
    EXPECT_FLOAT_EQ(Decay(*dung), 0.1f);
    EXPECT_FLOAT_EQ(Decay(*rubbish), 0.001f);
}

TEST_F(DecayTest, SolubleObjectsUnderWaterAreGoneAtOnce)
{
    World& world = WORLD();
    ASSERT_TRUE(world.Initialize(1, 9, 200.0f)); // 9 x 9 cells, 1600 units a side
    std::shared_ptr<WaterSimulation> water = world.GetWaterSimulation();
    ASSERT_TRUE(water);
    float ground = 0.0f;
    ASSERT_TRUE(world.GetHeightAt(800.0f, 800.0f, ground));
    // Index 40 is column 4, row 4 of a 9 x 9 grid (4 * 9 + 4), which lies at 4 * 200 = 800 on both
    // axes.
    WaterCell& pond = water->GetCells()[40]; // the centre cell, 20 units deep
    pond.volume = 1.0f;
    pond.surface = ground + 20.0f;
    ASSERT_NEAR(world.GetWaterDepthAt(800.0f, 800.0f, ground), 20.0f, 1e-3f);

    NiPointer<DecayDestroyController> controller = Make<DecayDestroyController>();
    // A negative maxDepth means that the object gets no maxwaterdepth variable, which then counts
    // as 0. The depth must exceed the limit: 20 is more than 10 or 0, but a depth of 0 on dry
    // ground does not exceed a limit of 0.
    struct Case
    {
        uint32_t id;
        bool soluble;
        float x, y, maxDepth;
        bool gone;
    };
    const Case cases[] = {
        {50, true, 800.0f, 800.0f, 10.0f, true},   // deeper than it stands
        {51, true, 800.0f, 800.0f, 30.0f, false},  // shallower than its limit
        {52, false, 800.0f, 800.0f, 10.0f, false}, // not soluble
        {53, true, 100.0f, 100.0f, 0.0f, false},   // on dry ground
        {54, true, 800.0f, 800.0f, -1.0f, true},   // no limit of its own: 0
    };
    for (const Case& c : cases)
    {
        // Decay and speed are both 0, so nothing but the water can delete these objects.
        auto object = Decaying(c.id, 0.0f, 0.0f);
        object->AddVec3Variable("translation", NiPoint3(c.x, c.y, ground));
        if (c.soluble)
            object->AddBoolVariable("soluble", true);
        if (c.maxDepth >= 0.0f)
            object->AddFloatVariable("maxwaterdepth", c.maxDepth);
        controller->AddObject(c.id);
    }
    UpdateOnce(*controller);
    for (const Case& c : cases)
        EXPECT_EQ(GAMEOBJECTMANAGER().HasObject(c.id), !c.gone) << c.id;
    world.Shutdown();
}

TEST_F(DecayTest, AppearanceFollowsTheDecay)
{
    NiPointer<DecayAnimController> controller = Make<DecayAnimController>();
    auto both = MakeObject(40);
    both->AddFloatVariable("decay", 0.6f);
    both->AddFloatVariable("time", 0.0f);
    auto noTime = MakeObject(41);
    noTime->AddFloatVariable("decay", 0.6f);
    auto noDecay = MakeObject(42);
    noDecay->AddFloatVariable("time", 0.3f);
    for (uint32_t id : {40u, 41u, 42u})
        controller->AddObject(id);
    UpdateOnce(*controller);
    bool found = false;
    // The decay is copied unchanged into the time variable, and both must exist: no time variable
    // is created for an object without one, and without a decay the old 0.3 stays.
    EXPECT_EQ(both->FindFloatVariable(TIME, found), 0.6f);
    EXPECT_FALSE(noTime->HasFloatVariable(TIME));
    EXPECT_EQ(noDecay->FindFloatVariable(TIME, found), 0.3f);
}
