#pragma once
// The staff machine's test world: open flat ground with the collision system over it, a test
// trade registered as "keeperai" whose answers the test chooses, a home at (1000, 1000) with a
// work area of 1500 and an idle radius of 2000, and a keeper of the fixture item linked to it,
// standing at (1800, 1000).
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/StaffAIController.h"
#include "game/behaviour/tests/BehaviourTestSupport.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace stafftest
{
using ObjectPtr = std::shared_ptr<GameObject>;
using namespace behaviourtest;

// A trade that offers the animation of `jobs` for the object ids listed there, records whom it
// was asked about and works `steps` steps before a job is done.
class TestTrade : public StaffAIController
{
public:
    struct Job
    {
        AnimCode animation = ANIM_NONE;
        float score = 1.0f;
    };
    std::map<uint32_t, Job> jobs;
    std::vector<uint32_t> asked;
    // What the collision queries were confined to while the trade was asked.
    int32_t askedRadius = -1;
    int steps = 0;
    int worked = 0;

    AnimCode GetObjectAction(const ObjectPtr&, const ObjectPtr& target, NeedCode,
                             float& score) override
    {
        asked.push_back(target->GetId());
        askedRadius = COLLISIONSYSTEM().GetSearchRadius();
        const auto job = jobs.find(target->GetId());
        score = job == jobs.end() ? 0.0f : job->second.score;
        return job == jobs.end() ? ANIM_NONE : job->second.animation;
    }
    bool DoWork(const ObjectPtr&, const ObjectPtr&) override { return ++worked < steps; }
};

class StaffTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();
        GLOBALDATE().SetTicksPerDay(175);
        AISYSTEM().SetTickCount(2);
        MESSAGESYSTEM().ClearMessages();
        trade = new TestTrade;
        AISYSTEM().RegisterController("keeperai", trade);
        home = Thing({"building"}, 1000.0f, 1000.0f);
        FloatVar(*home, "influenceradius") = 1500.0f;
        FloatVar(*home, "maxinfluenceradius") = 2000.0f;
        staff = MakeActor("keeper", 1800.0f, 1000.0f);
        ASSERT_TRUE(staff);
        GameObject& s = *staff;
        LongVar(s, "aistate") = StaffState::FreeOutdoors;
        LongVar(s, "aistatetarget") = StaffState::FreeOutdoors;
        BoolVar(s, "aistatechange") = false;
        for (const char* flag :
             {"smoothmode", "runmode", "avoidmode", "waymode", "divemode", "flymode", "indoor"})
            BoolVar(s, flag) = false;
        BoolVar(s, "gravitymode") = true;
        FloatVar(s, "injury") = 0.0f;
        FloatVar(s, "swimdepth") = 40.0f; // wades no deeper than 32
        WStringVar(s, "objectname") = u"Hanna";
        ULongVar(s, "interactorid") = 0;
        AnimVar(s, "animation") = AnimCode(kStand);
        AnimVar(s, "targetanim") = AnimCode(kStand);
        IdsVar(s, "linkedobjects") = {home->GetId()};
        NeedsVar(s, "needlist") = {};
    }
    void TearDown() override
    {
        staff.reset();
        home.reset();
        trade = nullptr;
        MESSAGESYSTEM().ClearMessages();
        NavigationWorldTest::TearDown();
    }

    // One update in the state: the state's tick, the global tick and the transitions. The
    // state afterwards; -1 when the staff member was deleted.
    int32_t Tick(int32_t state)
    {
        LongVar(*staff, "aistate") = state;
        const uint32_t id = staff->GetId();
        trade->HandleEvent(staff, StateEvent::Tick, nullptr);
        if (!GAMEOBJECTMANAGER().HasObject(id))
            return -1;
        return GetAIState(*staff);
    }

    // An object with the flags standing at (x, y), filed with the manager.
    ObjectPtr Thing(std::initializer_list<const char*> flags, float x, float y)
    {
        ObjectPtr o = aitest::MakeObject(GameObjectManager::NewId());
        for (const char* flag : flags)
            BoolVar(*o, flag) = true;
        o->AddVec3Variable("translation", NiPoint3(x, y, 0.0f));
        o->AddVec3Variable("rotation", NiPoint3(0.0f, 0.0f, 0.0f));
        o->AddVec3Variable("dimension", NiPoint3(100.0f, 60.0f, 150.0f));
        o->AddPositionVariable("position", At(x, y));
        o->AddULongVariable("interactorid", 0);
        return o;
    }

    // A candidate of the need's list on the staff member that the trade would work at.
    ObjectPtr Job(NeedCode need, float x, float y, std::initializer_list<const char*> flags = {})
    {
        ObjectPtr o = Thing(flags, x, y);
        IdsVar(*staff, "list" + NeedCodes::GetName(need)).push_back(o->GetId());
        trade->jobs[o->GetId()] = {kWork, 1.0f};
        return o;
    }

    void SetSat(NeedCode need, float value)
    {
        FloatVar(*staff, "sat" + NeedCodes::GetName(need)) = value;
    }

    // The staff member has reached its target animation beside the partner.
    void Arrive(int32_t animation, const ObjectPtr& partner)
    {
        StopAt(staff, animation, partner, 0);
        AnimVar(*staff, "animation") = AnimCode(animation);
    }

    uint32_t Partner() const { return ULongVar(*staff, "interactorid"); }
    int32_t Anim(const char* name) const { return AnimVar(*staff, name); }
    bool Flag(const char* name) const { return BoolVar(*staff, name); }

    size_t NewsCount(const std::u16string& label) const
    {
        size_t n = 0;
        for (const NewsMessage& m : MESSAGESYSTEM().GetMessages())
            n += m.label == label ? 1 : 0;
        return n;
    }

    static constexpr int32_t kStand = 110;
    static constexpr NeedCode kNeedWork = NeedCode(53);
    // Feeding forage (418): an animation that serves a need of its own.
    static constexpr AnimCode kWork = AnimCode(418);

    TestTrade* trade = nullptr;
    ObjectPtr home;
    ObjectPtr staff;
};
} // namespace stafftest
