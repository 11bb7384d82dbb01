#pragma once
// The visitor machine's test world: open flat ground with the collision system over it, the
// machine registered as "visitorai" with a need-action answer the test chooses, a visitor of
// the fixture item standing at (1000, 1000) and a calendar of 175 ticks per day.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/VisitorAIController.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace visitortest
{
using ObjectPtr = std::shared_ptr<GameObject>;

// The visitor machine with a fixed answer to what a visitor would do at an object.
class TestVisitorAI : public VisitorAIController
{
public:
    AnimCode offered = ANIM_NONE;
    float offeredScore = 0.0f;

    AnimCode FindObjectAction(const std::shared_ptr<GameObject>&,
                              const std::shared_ptr<GameObject>&, float& score) override
    {
        score = offeredScore;
        return offered;
    }
};

inline std::string SatName(int32_t need)
{
    return "sat" + NeedCodes::GetName(need);
}

class VisitorTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();
        GLOBALDATE().SetTicksPerDay(175);
        AISYSTEM().SetTickCount(1000);
        MESSAGESYSTEM().ClearMessages();
        machine = new TestVisitorAI;
        AISYSTEM().RegisterController("visitorai", machine);
        visitor = MakeActor("visitor", 1000.0f, 1000.0f);
        ASSERT_TRUE(visitor);
        // Content in every respect: no interrupt starts unless a test asks for it.
        for (const char* name : {"satrest", "sattoilet", "satgarbage", "cleanness"})
            if (!visitor->HasFloatVariableByName(name))
                visitor->AddFloatVariable(name, 1.0f);
        visitor->AddLongVariable("durationvisit", 12);
        *visitor->FindInt64Variable(CREATIONTIME) = 1000;
    }
    void TearDown() override
    {
        visitor.reset();
        machine = nullptr;
        MESSAGESYSTEM().ClearMessages();
        NavigationWorldTest::TearDown();
        STATISTIC().Recount();
    }

    // One update of the visitor in the state: the state's tick, the global tick and the
    // transitions. The state afterwards; -1 when the visitor was deleted.
    int32_t Tick(int32_t state)
    {
        *visitor->FindLongVariable(AISTATE) = state;
        return Tick();
    }
    int32_t Tick()
    {
        const uint32_t id = visitor->GetId();
        machine->HandleEvent(visitor, StateEvent::Tick, nullptr);
        if (!GAMEOBJECTMANAGER().HasObject(id))
            return -1;
        return GetAIState(*visitor);
    }

    // A plain object of the id standing at (x, y), facing the heading.
    ObjectPtr Thing(uint32_t id, float x, float y, float heading = 0.0f,
                    NiPoint3 size = NiPoint3(100.0f, 60.0f, 50.0f))
    {
        ObjectPtr o = aitest::MakeObject(id);
        o->AddVec3Variable("translation", NiPoint3(x, y, 0.0f));
        o->AddVec3Variable("rotation", NiPoint3(0.0f, 0.0f, heading));
        o->AddVec3Variable("dimension", size);
        o->AddPositionVariable("position", At(x, y));
        return o;
    }

    static uint32_t InteractorId(const ObjectPtr& o)
    {
        bool found = false;
        return o->FindULongVariable(INTERACTORID, found);
    }
    static int32_t Anim(const ObjectPtr& o, int32_t id)
    {
        bool found = false;
        return o->FindAnimCodeVariable(id, found);
    }
    static void SetAnimation(const ObjectPtr& o, int32_t id, int32_t code)
    {
        *o->FindAnimCodeVariable(id) = static_cast<AnimCode>(code);
    }
    size_t NewsCount(const std::u16string& label) const
    {
        size_t n = 0;
        for (const NewsMessage& m : MESSAGESYSTEM().GetMessages())
            n += m.label == label ? 1 : 0;
        return n;
    }

    TestVisitorAI* machine = nullptr;
    ObjectPtr visitor;
};
} // namespace visitortest
