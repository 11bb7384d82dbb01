// The animation that runs at the pace of the object's forward move.
#include "game/ai/tests/AITestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/VelocityAnimController.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using aitest::MakeObject;

namespace
{
// The fixture keeps one controller for the test and checks it through UpdateObject alone, with no
// clock running.
class VelocityAnimTest : public aitest::AISystemsTest
{
protected:
    void SetUp() override
    {
        aitest::AISystemsTest::SetUp();
        AISYSTEM().SetSecondsPerTick(0.04f);
        controller = new VelocityAnimController;
        AISYSTEM().RegisterController("decay5", controller); // interval 5
        controller->ReadBaseSettings();
    }

    // The first component of the move is the forward one; the rows below with -3 forward and 4
    // sideways leave the time alone.
    static std::shared_ptr<GameObject> Moving(uint32_t id, std::vector<float> move, float time)
    {
        auto object = MakeObject(id);
        object->AddVec3Variable("movetranslation", move);
        object->AddFloatVariable("time", time);
        return object;
    }
    static float Time(const GameObject& object)
    {
        bool found = false;
        return object.FindFloatVariable(TIME, found);
    }

    NiPointer<VelocityAnimController> controller;
};

TEST_F(VelocityAnimTest, TimeFollowsTheForwardMoveOncePerUpdate)
{
    ASSERT_EQ(controller->GetInterval(), 5);
    struct Case
    {
        std::vector<float> move;
        float time, maxTime;
        // Whether MAXTIME exists is kept apart from its value, because a length of 0 ends the
        // animation at 0 while a missing one sets no limit.
        bool hasMax, loop;
        float expected;
    };
    // One update adds a single tick's worth, 0.04, although the interval is 5 ticks. From 0.98
    // that makes 1.02, which wraps to 0.02 or is held at 1.0.
    const Case cases[] = {
        {{10.0f, 0.0f, 0.0f}, 0.5f, 2.0f, true, false, 0.54f}, // 10 x 0.04 x 0.1
        {{-3.0f, 0.0f, 0.0f}, 0.5f, 2.0f, true, false, 0.5f},  // backwards
        {{0.0f, 4.0f, 0.0f}, 0.5f, 2.0f, true, false, 0.5f},   // sideways
        {{10.0f, 0.0f, 0.0f}, 0.98f, 1.0f, true, true, 0.02f}, // wraps round
        {{10.0f, 0.0f, 0.0f}, 0.98f, 1.0f, true, false, 1.0f}, // ends on the last frame
        {{10.0f, 0.0f, 0.0f}, 0.0f, 0.0f, true, true, 0.0f},   // no length: ends, not wraps
        {{10.0f, 0.0f, 0.0f}, 7.0f, 0.0f, false, true, 7.04f}, // no MAXTIME: no limit
    };
    uint32_t id = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(id);
        auto object = Moving(id++, c.move, c.time);
        if (c.hasMax)
            object->AddFloatVariable("maxtime", c.maxTime);
        object->AddBoolVariable("loop", c.loop);
        controller->UpdateObject(object);
        // Wrapping by a remainder with a length of 0 would give NaN, so this check names that
        // failure directly.
        EXPECT_FALSE(std::isnan(Time(*object)));
        EXPECT_NEAR(Time(*object), c.expected, 1e-5f);
    }
}

} // namespace
