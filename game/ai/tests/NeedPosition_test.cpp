#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/InfluenceArea.h"
#include "game/ai/NeedPositionController.h"
#include "game/behaviour/NeedActionInterface.h"
#include "game/behaviour/StaffAIController.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using aitest::MakeObject;

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
constexpr int32_t kRest = 10;

// A machine whose answers the test scripts: a place suits when `suits` says so.
class ScriptedMachine : public AIController, public NeedActionInterface
{
public:
    AnimCode GetObjectAction(const ObjectPtr&, const ObjectPtr&, NeedCode, float&) override
    {
        return ANIM_NONE;
    }
    AnimCode GetPlaceAction(const ObjectPtr&, const cPosition& position, NeedCode need,
                            float& score) override
    {
        ++asked;
        searchRadii.push_back(COLLISIONSYSTEM().GetSearchRadius());
        if (need != kRest || !suits(position))
            return ANIM_NONE;
        score = 1.0f;
        return AnimCode(202);
    }
    bool IsInReach(const ObjectPtr&, const cPosition& position) override
    {
        return inReach(position);
    }

    std::function<bool(const cPosition&)> suits = [](const cPosition&) { return false; };
    std::function<bool(const cPosition&)> inReach = [](const cPosition&) { return true; };
    int asked = 0;
    // The collision system's search radius at each question.
    std::vector<int32_t> searchRadii;
};

class NeedPositionTest : public aitest::WalkerTest
{
protected:
    void SetUp() override
    {
        aitest::WalkerTest::SetUp();
        machine = new ScriptedMachine;
        AISYSTEM().RegisterController("animalai", machine);
        positions = new NeedPositionController;
        walker->FindNeedListVariable(NEEDLIST)->assign({NeedCode(18), NeedCode(kRest)});
        walker->AddPositionVariable("posrest", cPosition{});
    }
    void TearDown() override
    {
        machine = nullptr;
        positions = nullptr;
        aitest::ResetAISystem();
        aitest::WalkerTest::TearDown();
    }
    cPosition Place() const
    {
        bool found = false;
        return walker->FindPositionVariableByName("posrest", found);
    }

    NiPointer<ScriptedMachine> machine;
    NiPointer<NeedPositionController> positions;
};

TEST_F(NeedPositionTest, StoresTheActorsPositionWhereItSuits)
{
    bool found = false;
    const cPosition here = walker->FindPositionVariable(POSITION, found);
    ASSERT_NE(here.cell, -1);
    *walker->FindPositionVariableByName("posrest") = At(2000.0f, 2000.0f);
    machine->suits = [](const cPosition&) { return true; };
    positions->UpdateObject(walker);
    EXPECT_EQ(Place(), here);
    // Only the place need was asked about: fruit is served by objects.
    EXPECT_EQ(machine->asked, 1);
}

TEST_F(NeedPositionTest, EveryPlaceNeedIsTestedInTheSearchAreaLiftedAfterwards)
{
    // Two place needs, the dry one first: neither suits here, both remembered places are
    // tested again; rest's place suits and stays, dry's does not and is forgotten.
    walker->FindNeedListVariable(NEEDLIST)->assign(
        {NeedCode(15), NeedCode(18), NeedCode(kRest)});
    walker->AddPositionVariable("posdry", cPosition{});
    const cPosition there = At(2000.0f, 1000.0f);
    ASSERT_NE(there.cell, -1);
    *walker->FindPositionVariableByName("posrest") = there;
    *walker->FindPositionVariableByName("posdry") = there;
    machine->suits = [there](const cPosition& p) { return p == there; };
    positions->UpdateObject(walker);
    EXPECT_EQ(Place(), there);
    bool found = false;
    EXPECT_EQ(walker->FindPositionVariableByName("posdry", found).cell, -1);
    // Here and there for each need.
    EXPECT_EQ(machine->searchRadii,
              std::vector<int32_t>(4, static_cast<int32_t>(NeedPositionController::kSearchRadius)));
    EXPECT_EQ(COLLISIONSYSTEM().GetSearchRadius(), 0);
}

TEST_F(NeedPositionTest, KeepsOrForgetsTheRememberedPlace)
{
    const cPosition there = At(2000.0f, 1000.0f);
    ASSERT_NE(there.cell, -1);
    *walker->FindPositionVariableByName("posrest") = there;
    machine->suits = [there](const cPosition& p) { return p == there; };
    positions->UpdateObject(walker); // suits, in reach and reachable
    EXPECT_EQ(Place(), there);

    machine->inReach = [](const cPosition&) { return false; };
    positions->UpdateObject(walker);
    EXPECT_EQ(Place().cell, -1);

    *walker->FindPositionVariableByName("posrest") = there;
    machine->inReach = [](const cPosition&) { return true; };
    machine->suits = [](const cPosition&) { return false; };
    positions->UpdateObject(walker);
    EXPECT_EQ(Place().cell, -1);

    // A place that a rock now covers cannot be got to.
    *walker->FindPositionVariableByName("posrest") = there;
    machine->suits = [there](const cPosition& p) { return p == there; };
    ASSERT_TRUE(MakeObstacle(2000.0f, 1000.0f, 400.0f, 400.0f));
    positions->UpdateObject(walker);
    EXPECT_EQ(Place().cell, -1);
}

TEST_F(NeedPositionTest, CollidingOrUnknownActorsKeepNothingNew)
{
    const cPosition there = At(2000.0f, 1000.0f);
    *walker->FindPositionVariableByName("posrest") = there;
    *walker->FindBoolVariable(COLLIDING) = true;
    positions->UpdateObject(walker);
    EXPECT_EQ(Place(), there);
    EXPECT_EQ(machine->asked, 0);

    // Without a machine for its kind the actor forgets its place.
    *walker->FindBoolVariable(COLLIDING) = false;
    *walker->FindBoolVariable(ANIMAL) = false;
    positions->UpdateObject(walker);
    EXPECT_EQ(Place().cell, -1);
}

TEST_F(NeedPositionTest, EveryEntryOfALongDamagedListIsAsked)
{
    // A list longer than the need table (loaded from damaged data), with more place entries
    // than there are needs: each of them is asked about.
    std::vector<NeedCode> list;
    for (int i = 0; i < 70; ++i)
        list.push_back(NeedCode(i % 7 == 0 ? 18 : kRest));
    walker->FindNeedListVariable(NEEDLIST)->assign(list.begin(), list.end());
    positions->UpdateObject(walker);
    EXPECT_EQ(machine->asked, 60);
}

TEST_F(NeedPositionTest, TheMachineOfTheActorsKindIsAsked)
{
    // The first kind flag set decides: animal, visitor, staff (its name + "ai"), boat.
    const NiPointer<ScriptedMachine> visitors = new ScriptedMachine;
    const NiPointer<ScriptedMachine> staff = new ScriptedMachine;
    const NiPointer<ScriptedMachine> boats = new ScriptedMachine;
    AISYSTEM().RegisterController("visitorai", visitors);
    AISYSTEM().RegisterController(walker->GetName() + "ai", staff);
    AISYSTEM().RegisterController("boatai", boats);
    for (const char* flag : {"visitor", "staff", "boat"})
        walker->AddBoolVariable(flag, true);
    ScriptedMachine* const order[] = {machine, visitors, staff, boats};
    const int32_t flags[] = {ANIMAL, VISITOR, STAFF, BOAT};
    // Flag k is the first one set in round k; in round 4 none is, and no machine is asked.
    for (size_t k = 0; k <= 4; ++k)
    {
        for (ScriptedMachine* m : order)
            m->asked = 0;
        positions->UpdateObject(walker);
        for (size_t m = 0; m < 4; ++m)
            EXPECT_EQ(order[m]->asked, m == k ? 1 : 0) << k << " " << m;
        if (k < 4)
            *walker->FindBoolVariable(flags[k]) = false;
    }
}

TEST_F(NeedPositionTest, InfluenceAreaOfTheFirstLinkedObject)
{
    ObjectPtr home = MakeObject(500);
    home->AddPositionVariable("position", cPosition{1200, 800, 0});
    home->AddVec3Variable("influenceoffset", NiPoint3(0.0f, -300.0f, 0.0f));
    home->AddFloatVariable("influenceradius", 900.0f);
    ObjectPtr other = MakeObject(501);
    other->AddFloatVariable("influenceradius", 400.0f);

    ObjectPtr staff = MakeObject(502);
    staff->AddULongVectorVariable("linkedobjects", {500, 501});
    EXPECT_EQ(InfluenceArea::GetInfluencePosition(staff), At(1200.0f, 500.0f));
    EXPECT_FLOAT_EQ(InfluenceArea::GetInfluenceRadius(staff), 900.0f);
    EXPECT_EQ(StaffAIController::GetInfluenceCentre(staff), At(1200.0f, 500.0f));
    EXPECT_FLOAT_EQ(StaffAIController::GetInfluenceRadius(staff), 900.0f);

    ObjectPtr alone = MakeObject(503);
    EXPECT_EQ(InfluenceArea::GetInfluencePosition(alone).cell, -1);
    EXPECT_EQ(InfluenceArea::GetInfluenceRadius(alone), 0.0f);

    // The first linked object is gone: no area, though the second exists.
    GAMEOBJECTMANAGER().DestroyObject(500);
    EXPECT_EQ(InfluenceArea::GetInfluencePosition(staff).cell, -1);
    EXPECT_EQ(StaffAIController::GetInfluenceRadius(staff), 0.0f);
}
} // namespace
