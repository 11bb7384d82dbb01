// The synchronised animation in game time, and starting and stopping object effects along
// their child chains.
#include "game/ai/tests/AITestSupport.h"

#include "game/actors/ActorServices.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/SyncAnimController.h"
#include "game/ai/VelocityAnimController.h"
#include "game/shell/AIControllerPrototypes.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

using aitest::MakeObject;

namespace
{
// The fixture drives the effect functions and the controller directly, on objects that carry just
// the variables a case needs. The helpers below set up or read three pieces of state: the running
// time, the stop flag and the link to a child.
class SyncAnimTest : public aitest::AISystemsTest
{
protected:
    void SetUp() override
    {
        aitest::AISystemsTest::SetUp();
        // With the interval of 5 read in the first test, 0.04 s per tick makes one update worth
        // 0.2 s, the step its expected times are built on.
        AISYSTEM().SetSecondsPerTick(0.04f);
    }

    // An object with an animation of the length at the time (TIME and STOP it has already).
    static std::shared_ptr<GameObject> Animated(uint32_t id, float time, float maxTime,
                                                bool loop = false)
    {
        auto object = MakeObject(id);
        object->AddFloatVariable("time", time);
        object->AddBoolVariable("stop", false);
        object->AddFloatVariable("maxtime", maxTime);
        object->AddBoolVariable("loop", loop);
        return object;
    }

    // The found flag is dropped, so an object without TIME reads as 0 here. A test about absence
    // has to ask HasFloatVariable instead.
    static float Time(const GameObject& object)
    {
        bool found = false;
        return object.FindFloatVariable(TIME, found);
    }
    static bool Stopped(const GameObject& object) { return object.GetBoolVariable(STOP); }
    // The link is an id and not a pointer, so a child may be destroyed while its parent still
    // names it, and cycles are easy to build.
    static void Link(GameObject& parent, uint32_t child)
    {
        parent.AddULongVariable("childid", child);
    }
};

TEST_F(SyncAnimTest, UpdateAdvancesTimeByTheIntervalInGameTime)
{
    NiPointer<SyncAnimController> controller = new SyncAnimController;
    // The controller is registered under this name before ReadBaseSettings runs. The assertion on
    // the interval guards the expected times below, which would all be wrong with another value.
    AISYSTEM().RegisterController("decay5", controller); // interval 5
    controller->ReadBaseSettings();
    ASSERT_EQ(controller->GetInterval(), 5);

    struct Case
    {
        float time, maxTime;
        bool loop, play, stop;
        float expected;
    };
    // A step past the end depends on the loop flag: 0.9 + 0.2 = 1.1 becomes 0.1 when looping and
    // is held at 1.0 when not. The remaining rows must come back exactly as they went in, each for
    // a different reason.
    const Case cases[] = {
        {0.0f, 1.0f, false, false, false, 0.2f},  // 0.04 s per tick x 5 ticks
        {0.9f, 1.0f, true, false, false, 0.1f},   // wraps round
        {0.9f, 1.0f, false, false, false, 1.0f},  // ends on its last frame
        {0.5f, 1.0f, false, true, false, 0.5f},   // free-running: not advanced here
        {0.5f, 1.0f, true, false, true, 0.5f},    // held by a stop
        {-1.0f, 1.0f, true, false, false, -1.0f}, // stopped
        {1.0f, 1.0f, false, false, false, 1.0f},  // finished
        {0.0f, 0.0f, true, false, false, 0.0f},   // no length: nothing runs
    };
    uint32_t id = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(id);
        // Each row gets a new object, so nothing carries over from the row before. The trace shows
        // the id, which is the row's position counted from 1.
        auto object = Animated(id++, c.time, c.maxTime, c.loop);
        object->AddBoolVariable("play", c.play);
        *object->FindBoolVariable(STOP) = c.stop;
        controller->UpdateObject(object);
        EXPECT_NEAR(Time(*object), c.expected, 1e-5f);
    }

    // Without MAXTIME the time is left alone.
    auto plain = MakeObject(100);
    // With a length this object would move on to 0.7. The velocity controller differs here:
    // without MAXTIME it goes on advancing with no limit.
    plain->AddFloatVariable("time", 0.5f);
    controller->UpdateObject(plain);
    EXPECT_EQ(Time(*plain), 0.5f);
}

TEST_F(SyncAnimTest, StartRestartsStoppedOrFinishedAnimationsAndKeepsRunningOnes)
{
    // The three states a start can meet: -1 marks a stopped animation, a time equal to the length
    // a finished one, and 1.5 of 2.0 with STOP set one that is held midway.
    auto stopped = Animated(1, -1.0f, 2.0f);
    auto finished = Animated(2, 2.0f, 2.0f);
    auto running = Animated(3, 1.5f, 2.0f, true);
    *running->FindBoolVariable(STOP) = true;
    for (const auto& object : {stopped, finished, running})
        StartObjectEffect(object, false);
    EXPECT_EQ(Time(*stopped), 0.0f);
    EXPECT_EQ(Time(*finished), 0.0f);
    // A held animation goes on from where it stood: the start clears STOP and leaves the time at
    // 1.5, where a rewind would give 0.
    EXPECT_EQ(Time(*running), 1.5f);
    EXPECT_FALSE(Stopped(*running));
}

TEST_F(SyncAnimTest, StopHoldsLoopingAndParticleEffectsAndLetsOneShotsRunOut)
{
    // Neither loop nor play is set, so a stop leaves this one alone; it ends by itself once its
    // time reaches 2.0.
    auto oneShot = Animated(1, 0.5f, 2.0f);
    auto looping = Animated(2, 0.5f, 2.0f, true);
    // The particle effect has no time and no length, so STOP is the only state that can show
    // whether it is on.
    auto particle = MakeObject(3);
    particle->AddBoolVariable("play", true);
    particle->AddBoolVariable("particle", true);
    particle->AddBoolVariable("stop", false);
    for (const auto& object : {oneShot, looping, particle})
        StopObjectEffect(object);
    EXPECT_FALSE(Stopped(*oneShot));
    EXPECT_TRUE(Stopped(*looping));
    EXPECT_TRUE(Stopped(*particle));

    // A silent start leaves a particle effect off; a loud one switches it on again.
    StartObjectEffect(particle, true);
    EXPECT_TRUE(Stopped(*particle));
    StartObjectEffect(particle, false);
    EXPECT_FALSE(Stopped(*particle));
}

TEST_F(SyncAnimTest, EffectsChainThroughChildrenWithTheSameSilentFlag)
{
    // The chain is 1 -> 2 -> 3. Parent and child begin at -1, so a start shows as time 0. The
    // silent flag shows only on the particle effect at the end, which begins stopped.
    auto parent = Animated(1, -1.0f, 1.0f, true);
    auto child = Animated(2, -1.0f, 1.0f, true);
    auto grandchild = MakeObject(3);
    grandchild->AddBoolVariable("play", true);
    grandchild->AddBoolVariable("particle", true);
    grandchild->AddBoolVariable("stop", true);
    Link(*parent, 2);
    Link(*child, 3);

    StartObjectEffectById(1, true);
    EXPECT_EQ(Time(*parent), 0.0f);
    EXPECT_EQ(Time(*child), 0.0f);
    EXPECT_TRUE(Stopped(*grandchild)); // silent reaches the end of the chain
    // Only the flag differs from the first start, so the cleared STOP at the end of the chain must
    // come from it.
    StartObjectEffectById(1, false);
    EXPECT_FALSE(Stopped(*grandchild));

    // Two looping animations and a particle effect are the kinds that a stop holds, so STOP must
    // appear on all three. A one-shot in the chain would stay unmarked.
    StopObjectEffectById(1);
    EXPECT_TRUE(Stopped(*parent));
    EXPECT_TRUE(Stopped(*child));
    EXPECT_TRUE(Stopped(*grandchild));

    // A child that no longer exists ends the chain; an unknown id does nothing.
    GAMEOBJECTMANAGER().DestroyObject(3);
    // Object 2 still names the destroyed 3. The stop above had set its STOP flag, so finding it
    // cleared shows that the walk reached 2 before it ended at the missing child.
    StartObjectEffectById(1, false);
    EXPECT_FALSE(Stopped(*child));
    // There is no state to compare for an unknown id; these two calls only have to return.
    StartObjectEffectById(77, false);
    StopObjectEffectById(77);
}

TEST_F(SyncAnimTest, ChildCyclesAreWalkedOncePerObject)
{
    // 1 -> 2 -> 3 -> 2, and one that names itself.
    auto a = Animated(1, 1.0f, 1.0f, true);
    // The loop runs between 2 and 3 and never returns to 1, so comparing with the starting object
    // alone would not end the walk. Each time starts at -1 or at the end, so 0 proves that the
    // object was reached.
    auto b = Animated(2, -1.0f, 1.0f, true);
    auto c = Animated(3, 1.0f, 1.0f, true);
    auto self = Animated(4, -1.0f, 1.0f, true);
    Link(*a, 2);
    Link(*b, 3);
    Link(*c, 2);
    // The shortest cycle: the object is its own child and must still be started and stopped like
    // any other.
    Link(*self, 4);

    StartObjectEffect(a, false);
    EXPECT_EQ(Time(*a), 0.0f);
    EXPECT_EQ(Time(*b), 0.0f);
    EXPECT_EQ(Time(*c), 0.0f);
    StopObjectEffect(a);
    EXPECT_TRUE(Stopped(*a) && Stopped(*b) && Stopped(*c));

    StartObjectEffect(self, false);
    EXPECT_EQ(Time(*self), 0.0f);
    StopObjectEffect(self);
    EXPECT_TRUE(Stopped(*self));
}

TEST_F(SyncAnimTest, AbsentStopAndTimeAreNeverWritten)
{
    // With loop and a length but no STOP and no TIME, this object looks like one that both calls
    // would want to write to.
    auto bare = MakeObject(1);
    bare->AddBoolVariable("loop", true);
    bare->AddFloatVariable("maxtime", 1.0f);
    auto other = MakeObject(2);
    // These two checks make sure that MakeObject has not added the variables itself, as otherwise
    // the checks after the calls would say nothing.
    ASSERT_FALSE(bare->HasBoolVariable(STOP));
    ASSERT_FALSE(bare->HasFloatVariable(TIME));

    StopObjectEffect(bare);
    StartObjectEffect(bare, false);
    StopObjectEffect(bare);
    EXPECT_FALSE(bare->HasBoolVariable(STOP));
    EXPECT_FALSE(bare->HasFloatVariable(TIME));
    // The shared defaults that absent variables read are untouched.
    EXPECT_FALSE(other->GetBoolVariable(STOP));
    EXPECT_FALSE(bare->GetBoolVariable(STOP));
    // The flag starts as true, so the false expected below must have been written by the lookup.
    bool found = true;
    EXPECT_EQ(other->FindFloatVariable(TIME, found), 0.0f);
    EXPECT_FALSE(found);
}

TEST_F(SyncAnimTest, OpeningAnObjectStartsItsEffectAndClosingStopsIt)
{
    // The gate loops, so closing it leaves STOP set; a one-shot effect would be left to run out
    // and show nothing here.
    auto gate = Animated(1, -1.0f, 1.0f, true);
    gate->AddBoolVariable("open", false);
    gate->SetOpen(true, false);
    EXPECT_EQ(Time(*gate), 0.0f);
    EXPECT_FALSE(Stopped(*gate));
    gate->SetOpen(false, false);
    EXPECT_TRUE(Stopped(*gate));
}

TEST_F(SyncAnimTest, PlacedAutoStarterStartsItsEffectAndItsChildren)
{
    // The fountain shows its start in its time, the spray in its cleared STOP. As a silent start
    // leaves a particle effect off, the spray also proves that this start is not silent.
    auto fountain = Animated(1, -1.0f, 1.0f, true);
    auto spray = MakeObject(2);
    spray->AddBoolVariable("play", true);
    spray->AddBoolVariable("particle", true);
    spray->AddBoolVariable("stop", true);
    Link(*fountain, 2);
    actors::StartAutoStarter(fountain);
    EXPECT_EQ(Time(*fountain), 0.0f);
    EXPECT_FALSE(Stopped(*spray));
}

TEST_F(SyncAnimTest, StartUpRegistersBothAnimationControllers)
{
    AISystemImpl& ai = AISYSTEM();
    shell::RegisterControllerPrototypes(ai);
    // The cast fails both when nothing is registered under the name and when the controller there
    // is of another type, so one check covers both.
    EXPECT_NE(dynamic_cast<SyncAnimController*>(ai.GetController("syncanim")), nullptr);
    EXPECT_NE(dynamic_cast<VelocityAnimController*>(ai.GetController("velocityanim")), nullptr);
}
} // namespace
