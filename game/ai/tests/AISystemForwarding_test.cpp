// The AI system's calls into systems it hands work to: the object-scan notifications, the
// developer move commands through the navigation, and the terraform clock.
#include "game/ai/tests/AITestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/ObjectScanController.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/navigation/Navigation.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include "engine/app/NiApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using aitest::MakeObject;

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Each override passes its own name and the object to Record, so one list shows which entry point
// was reached, with which object and in what order.
class RecordingScan : public ObjectScanController
{
public:
    std::vector<std::string> calls;
    // Runs inside a notification, before the object is read. A test uses it to drop its own
    // reference in the middle of the call.
    std::function<void()> during;

    void AnnounceObject(const ObjectPtr& object) override { Record("AnnounceObject", object); }
    void AnnounceCellObject(const ObjectPtr& object) override
    {
        Record("AnnounceCellObject", object);
    }
    void ResetScansAround(const ObjectPtr& object) override { Record("ResetScansAround", object); }
    void OnCellChange(const ObjectPtr& object) override { Record("OnCellChange", object); }
    void OnObjectCreated(const ObjectPtr& object) override { Record("OnObjectCreated", object); }

private:
    // Runs the hook first and reads the id afterwards. If the system merely passed the caller's
    // shared_ptr on by reference, the hook would have emptied it by then and GetId would be called
    // on null. An entry looks like "AnnounceObject:41".
    void Record(const char* entry, const ObjectPtr& object)
    {
        if (during)
            during();
        // Read after the caller may have dropped its reference.
        calls.push_back(std::string(entry) + ":" + std::to_string(object->GetId()));
    }
};

class AIForwardingTest : public aitest::AISystemsTest
{
};

TEST_F(AIForwardingTest, EachNotificationReachesItsEntryPointWithTheObjectAlive)
{
    AISystemImpl& ai = AISYSTEM();
    // Without the prototype the notifications reach no one.
    ai.UpdateInteractors(std::make_shared<GameObject>());

    NiPointer<RecordingScan> scan = new RecordingScan;
    ai.RegisterController("objectscan", scan);
    // Eight notifications share five entry points, so the entry name is given per row.
    // UpdateInteractors and ScanObject, for example, both have to arrive as AnnounceObject.
    const struct
    {
        void (AISystemImpl::*notification)(const ObjectPtr&);
        const char* entry;
    } cases[] = {
        {&AISystemImpl::UpdateInteractors, "AnnounceObject"},
        {&AISystemImpl::UpdateCellLists, "ResetScansAround"},
        {&AISystemImpl::UpdateCellInteractors, "AnnounceCellObject"},
        {&AISystemImpl::NotifyCellChange, "OnCellChange"},
        {&AISystemImpl::OnObjectCreated, "OnObjectCreated"},
        // The names the collision system and the build system call.
        {&AISystemImpl::ScanObject, "AnnounceObject"},
        {&AISystemImpl::RescanObject, "AnnounceCellObject"},
        {&AISystemImpl::ScanRemovedObject, "ResetScansAround"},
    };
    // Raised before each use, so the rows get the ids 41 to 48 and a record left from an earlier
    // row cannot match.
    uint32_t id = 40;
    for (const auto& c : cases)
    {
        // The caller's only reference is dropped during the call.
        ObjectPtr holder = std::make_shared<GameObject>();
        holder->SetId(++id);
        // Watches the object without owning it, so it expires as soon as the last real reference
        // is gone.
        const std::weak_ptr<GameObject> weak = holder;
        bool aliveAfterDrop = false;
        scan->calls.clear();
        // The notification is given holder itself by const reference, so resetting holder here
        // empties the very pointer that was passed in. The object survives only if the system took
        // a copy of its own before calling the controller.
        scan->during = [&] {
            holder.reset();
            aliveAfterDrop = !weak.expired();
        };
        (ai.*c.notification)(holder);
        // The inner parentheses build a std::string first; adding ":" straight to the const char
        // pointer would not compile. The first row expects "AnnounceObject:41".
        EXPECT_EQ(scan->calls, (std::vector<std::string>{c.entry + (":" + std::to_string(id))}));
        EXPECT_TRUE(aliveAfterDrop) << c.entry;
        EXPECT_TRUE(weak.expired()) << c.entry; // released once the call is over
    }
    // A falling water depth announces nothing.
    scan->calls.clear();
    ai.UnscanObject(std::make_shared<GameObject>());
    EXPECT_TRUE(scan->calls.empty());
}

// A navigation that answers as told and records the calls it gets.
class RecordingNavigation : public Navigation
{
public:
    std::vector<std::string> calls;
    cPosition meshPosition{1500, 2500, 3};
    // Differs from meshPosition, so the recorded target tells which of the two look-ups an order
    // was built from.
    cPosition place{700, 800, 4};
    bool placeFound = true;
    bool doorPassable = true;
    bool orderTaken = true;

    // What the calls received.
    float pickedX = 0.0f, pickedY = 0.0f;
    cPosition target;
    float targetDir = 0.0f;
    AnimCode targetAnim = ANIM_NONE;
    // This field and several others start at a value the tests do not expect (true here, -1 for
    // interactorDiff, false for exact), so an order that never arrives cannot pass for a correct
    // one.
    bool interactorGiven = true;
    int32_t interactorDiff = -1;
    bool exact = false;
    uint32_t doorId = 0;
    bool doorFront = false;
    std::string context;
    int32_t flag = 0;
    float minDepth = 0.0f, maxDepth = 0.0f;
    int32_t searchRadius = -1;
    cPosition searchCentre;

    cPosition PositionAt(float x, float y) override
    {
        calls.push_back("PositionAt");
        pickedX = x;
        pickedY = y;
        return meshPosition;
    }
    bool FindPlaceForObject(cPosition& position, float& heading, const ObjectPtr&,
                            const ObjectPtr&, const std::string& contextName, int32_t flagValue,
                            float minimum, float maximum) override
    {
        calls.push_back("FindPlaceForObject");
        context = contextName;
        flag = flagValue;
        minDepth = minimum;
        maxDepth = maximum;
        // The search area is global state that the caller puts back before it returns. It has to
        // be sampled here, during the search; read afterwards it would show the restored radius of
        // 77 in every case.
        searchRadius = COLLISIONSYSTEM().GetSearchRadius();
        searchCentre = COLLISIONSYSTEM().GetSearchCentre();
        // A refusal leaves position and heading as the caller passed them, so nothing usable comes
        // back with the false.
        if (!placeFound)
            return false;
        position = place;
        heading = 1.25f;
        return true;
    }
    bool FindDoorPassPosition(const ObjectPtr&, const ObjectPtr& door, cPosition& position,
                              float& heading, bool front) override
    {
        calls.push_back("FindDoorPassPosition");
        doorId = door->GetId();
        doorFront = front;
        if (!doorPassable)
            return false;
        position = place;
        heading = 2.5f;
        return true;
    }
    // Stores the whole order for later checks and answers orderTaken. With false the caller has to
    // behave as if the actor never set off.
    bool GoTo(const ObjectPtr&, const cPosition& to, float dir, AnimCode anim,
              const ObjectPtr& interactor, int32_t diff, bool exactly) override
    {
        calls.push_back("GoTo");
        target = to;
        targetDir = dir;
        targetAnim = anim;
        interactorGiven = interactor != nullptr;
        interactorDiff = diff;
        exact = exactly;
        return orderTaken;
    }
    // Records the switch and then lets the base class write the actor's variable, so a test can
    // check both the order of the calls and the resulting flag. The other three mode setters do
    // the same.
    void SetRunMode(const ObjectPtr& object, bool on) override
    {
        calls.push_back(on ? "run on" : "run off");
        Navigation::SetRunMode(object, on);
    }
    void SetAvoidMode(const ObjectPtr& object, bool on) override
    {
        calls.push_back(on ? "avoid on" : "avoid off");
        Navigation::SetAvoidMode(object, on);
    }
    void SetWayMode(const ObjectPtr& object, bool on) override
    {
        calls.push_back(on ? "way on" : "way off");
        Navigation::SetWayMode(object, on);
    }
    void SetWaterMode(const ObjectPtr& object, bool on) override
    {
        calls.push_back(on ? "water on" : "water off");
        Navigation::SetWaterMode(object, on);
    }
};

class MoveCommandTest : public aitest::AISystemsTest
{
protected:
    void SetUp() override
    {
        aitest::AISystemsTest::SetUp();
        // Install puts the recorder in place and returns the navigation used before, which
        // TearDown needs to put back.
        m_Former = Navigation::Install(&m_Navigation);
        // Easily recognised values: a search that leaves the area alone sees radius 77 and cell 7,
        // and a search that changes it has to bring exactly these back.
        COLLISIONSYSTEM().SetUpdateParameters(77.0f, cPosition{5, 6, 7});
    }
    void TearDown() override
    {
        // The recorder is a member of this fixture and dies with it, so the global navigation must
        // stop pointing at it before then.
        Navigation::Install(m_Former);
        COLLISIONSYSTEM().SetUpdateParameters(0.0f, cPosition{});
        // Undoes PressShift, since a key still held would make the next commanded actor run. It
        // needs the event system, so it comes before the base class tears down.
        ReleaseShift();
        aitest::AISystemsTest::TearDown();
    }

    // An actor that swims: its water mode returns to WATERNAVIGATOR after each command.
    ObjectPtr MakeActor(uint32_t id)
    {
        // The mode flags start as true so that a switch to false shows. They must exist
        // beforehand, because the base navigation does not add a missing variable.
        ObjectPtr actor = MakeObject(id);
        actor->AddBoolVariable("waternavigator", true);
        for (const char* flag : {"watermode", "runmode", "avoidmode", "waymode"})
            actor->AddBoolVariable(flag, true);
        // MoveActorTo hands this value to the place search as its context name.
        actor->AddStringVariable("collisiontype", "wkeeper");
        return actor;
    }
    void PressShift()
    {
        // Queuing alone does not make the key count as held; the update that follows delivers the
        // event.
        EVENTSYSTEM().QueueEvent(EventData{evtKeyPress, KEY_SHIFT});
        EVENTSYSTEM().Update(0.04f);
    }
    void ReleaseShift()
    {
        EVENTSYSTEM().QueueEvent(EventData{evtKeyRelease, KEY_SHIFT});
        EVENTSYSTEM().Update(0.04f);
    }

    RecordingNavigation m_Navigation;
    Navigation* m_Former = nullptr;
};

TEST_F(MoveCommandTest, MoveToPointSendsTheActorToTheMeshPositionUnderThePoint)
{
    AISystemImpl& ai = AISYSTEM();
    const ObjectPtr actor = MakeActor(3);
    ASSERT_TRUE(ai.MoveActorToPoint(actor, NiPoint3(150.5f, 250.25f, 9.0f)));
    // The water mode is off while the order is given and is set again as the last step. The other
    // modes are written after GoTo has accepted, so a refused order cannot change them.
    EXPECT_EQ(m_Navigation.calls,
              (std::vector<std::string>{"PositionAt", "water off", "GoTo", "run off", "avoid off",
                                        "way off", "water on"}));
    // x and y reach the navigation unchanged. The point's height of 9 plays no part, as the target
    // is the position the navigation returned.
    EXPECT_EQ(m_Navigation.pickedX, 150.5f);
    EXPECT_EQ(m_Navigation.pickedY, 250.25f);
    EXPECT_EQ(m_Navigation.target, m_Navigation.meshPosition);
    EXPECT_EQ(m_Navigation.targetDir, -1.0f);
    EXPECT_EQ(m_Navigation.targetAnim, 110); // "stand"
    EXPECT_FALSE(m_Navigation.interactorGiven);
    EXPECT_EQ(m_Navigation.interactorDiff, 0);
    EXPECT_TRUE(m_Navigation.exact);
    // True again because the actor's "waternavigator" is true. The other three were true before
    // and are off now, as no Shift key is held.
    EXPECT_TRUE(actor->GetBoolVariable(WATERMODE));
    EXPECT_FALSE(actor->GetBoolVariable(RUNMODE));
    EXPECT_FALSE(actor->GetBoolVariable(AVOIDMODE));
    EXPECT_FALSE(actor->GetBoolVariable(WAYMODE));

    // Shift held: the actor runs.
    PressShift();
    m_Navigation.calls.clear();
    ASSERT_TRUE(ai.MoveActorToPoint(actor, NiPoint3(1.0f, 2.0f, 0.0f)));
    EXPECT_TRUE(actor->GetBoolVariable(RUNMODE));

    // A refused order leaves the modes alone but the water mode, which is restored.
    m_Navigation.orderTaken = false;
    m_Navigation.calls.clear();
    EXPECT_FALSE(ai.MoveActorToPoint(actor, NiPoint3(1.0f, 2.0f, 0.0f)));
    EXPECT_EQ(m_Navigation.calls,
              (std::vector<std::string>{"PositionAt", "water off", "GoTo", "water on"}));

    // No mesh position under the point: nothing is asked of the actor.
    m_Navigation.meshPosition = cPosition{};
    // A default position counts as none. The command ends right after the look-up, before even the
    // water mode is touched.
    m_Navigation.calls.clear();
    EXPECT_FALSE(ai.MoveActorToPoint(actor, NiPoint3(1.0f, 2.0f, 0.0f)));
    EXPECT_EQ(m_Navigation.calls, (std::vector<std::string>{"PositionAt"}));
    EXPECT_FALSE(ai.MoveActorToPoint(nullptr, NiPoint3()));
}

TEST_F(MoveCommandTest, MoveToBuildingGoesToTheDoorToOpenIt)
{
    AISystemImpl& ai = AISYSTEM();
    const ObjectPtr actor = MakeActor(3);
    const ObjectPtr building = MakeObject(10);
    // This flag makes MoveActorTo look for a door instead of a free place beside the object.
    building->AddBoolVariable("building", true);
    const ObjectPtr window = MakeObject(11);
    // The variable exists but is false, so a search that tested for its presence alone would
    // wrongly pick object 11 before the real door, 12.
    window->AddBoolVariable("door", false);
    const ObjectPtr door = MakeObject(12);
    door->AddBoolVariable("door", true);
    // A missing id and an object that is no door come first in the list.
    building->AddULongVectorVariable("linkedobjects", {99, 11, 12});

    ASSERT_TRUE(ai.MoveActorTo(actor, building));
    EXPECT_EQ(m_Navigation.calls,
              (std::vector<std::string>{"FindDoorPassPosition", "water off", "GoTo", "run off",
                                        "avoid off", "way off", "water on"}));
    EXPECT_EQ(m_Navigation.doorId, 12u);
    EXPECT_TRUE(m_Navigation.doorFront);
    EXPECT_EQ(m_Navigation.target, m_Navigation.place);
    EXPECT_EQ(m_Navigation.targetAnim, 167); // "opendoor"

    // A door the actor cannot pass, or a building without a door: no order.
    m_Navigation.doorPassable = false;
    m_Navigation.calls.clear();
    EXPECT_FALSE(ai.MoveActorTo(actor, building));
    EXPECT_EQ(m_Navigation.calls, (std::vector<std::string>{"FindDoorPassPosition"}));
    *door->FindBoolVariable(DOOR) = false;
    // With its flag now false, object 12 no longer counts as a door. No linked object is left to
    // try, and the navigation is not asked at all.
    m_Navigation.calls.clear();
    EXPECT_FALSE(ai.MoveActorTo(actor, building));
    EXPECT_TRUE(m_Navigation.calls.empty());
}

TEST_F(MoveCommandTest, MoveToObjectSearchesAFreePlaceNextToIt)
{
    AISystemImpl& ai = AISYSTEM();
    const ObjectPtr target = MakeObject(20);
    // The first row sees the values from SetUp, 77 and cell 7. The staff rows see radius 0 and
    // cell -1, with and without a place found, so both ways out of the search are checked for
    // restoring the area.
    const struct
    {
        bool staff;
        bool placeFound;
        int32_t radiusDuringSearch;
        int32_t centreCellDuringSearch;
    } cases[] = {
        // Others search within whatever area is set; a staff member within its home's work
        // area (none without a home), and the former area is restored afterwards.
        {false, true, 77, 7},
        {true, true, 0, -1},
        {true, false, 0, -1},
    };
    uint32_t id = 30;
    for (const auto& c : cases)
    {
        const ObjectPtr actor = MakeActor(++id);
        actor->AddBoolVariable("staff", c.staff);
        m_Navigation.placeFound = c.placeFound;
        m_Navigation.calls.clear();
        // orderTaken stays true throughout, so the result depends on the place search alone.
        EXPECT_EQ(ai.MoveActorTo(actor, target), c.placeFound) << c.staff;
        EXPECT_EQ(m_Navigation.searchRadius, c.radiusDuringSearch) << c.staff;
        EXPECT_EQ(m_Navigation.searchCentre.cell, c.centreCellDuringSearch) << c.staff;
        EXPECT_EQ(COLLISIONSYSTEM().GetSearchRadius(), 77) << c.staff;
        EXPECT_EQ(COLLISIONSYSTEM().GetSearchCentre(), (cPosition{5, 6, 7})) << c.staff;
        EXPECT_EQ(m_Navigation.context, "wkeeper");
        EXPECT_EQ(m_Navigation.flag, 1);
        EXPECT_LT(m_Navigation.minDepth, 0.0f); // no water limits
        EXPECT_LT(m_Navigation.maxDepth, 0.0f);
        if (!c.placeFound)
        {
            EXPECT_EQ(m_Navigation.calls, (std::vector<std::string>{"FindPlaceForObject"}));
            // After a failed search no order is given, so target still holds the previous row's
            // value and says nothing about this one.
            continue;
        }
        EXPECT_EQ(m_Navigation.target, m_Navigation.place);
        EXPECT_EQ(m_Navigation.targetAnim, 110);
        EXPECT_EQ(m_Navigation.calls.back(), "water on");
    }
    EXPECT_FALSE(ai.MoveActorTo(MakeActor(50), nullptr));
}

// Uses no fixture, so the navigation in place is the built-in one and not the recorder.
TEST(BuiltInNavigationTest, RefusesOrdersAndWritesOnlyPresentFlags)
{
    Navigation& navigation = Navigation::Get();
    auto actor = std::make_shared<GameObject>();
    actor->AddBoolVariable("runmode", false);
    navigation.SetRunMode(actor, true);
    navigation.SetWaterMode(actor, true); // no such variable: nothing is added
    EXPECT_TRUE(actor->GetBoolVariable(RUNMODE));
    EXPECT_FALSE(actor->HasVariable(WATERMODE));
    EXPECT_EQ(navigation.PositionAt(10.0f, 10.0f).cell, -1);
    EXPECT_FALSE(navigation.GoTo(actor, cPosition{1, 2, 3}, -1.0f, ANIM_NONE, nullptr, 0, true));
}

// The application time is a member that outside code cannot set, so a derived class exposes it.
class ClockedApplication : public NiApplication
{
public:
    ClockedApplication() : NiApplication("ai test", 64, 64) {}
    void SetTime(float seconds) { m_accumTime = seconds; }
};

TEST_F(AIForwardingTest, TerraformClockFollowsTheApplicationTime)
{
    AISystemImpl& ai = AISYSTEM();
    ai.Update(EventData{});
    EXPECT_EQ(TERRAFORMSYSTEM().GetTargetTime(), 0.0f); // no application
    // Created only after the first update, which had to find no application. From its construction
    // on, the AI system takes the terraform target time from it.
    ClockedApplication application;
    application.SetTime(12.5f);
    // At speed 0 no simulation step runs, yet the terraform clock has to move on, because it
    // follows application time.
    ai.SetGameSpeed(0); // paused too
    ai.Update(EventData{});
    EXPECT_EQ(TERRAFORMSYSTEM().GetTargetTime(), 12.5f);
    // Every missed 0.05 s step ran; none changed the terrain without a tool.
    EXPECT_GT(TERRAFORMSYSTEM().m_Time, 12.44f);
    // The window from 12.44 to 12.5 is slightly wider than one 0.05 s step. The clock may
    // therefore trail its target by about one step, but a clock that stopped catching up earlier
    // would fail.
    EXPECT_LT(TERRAFORMSYSTEM().m_Time, 12.5f);
    EXPECT_FALSE(TERRAFORMSYSTEM().HasChangedTerrain());
}
} // namespace
