// The controllers that keep a population next to a placed object: staff homes and service
// buildings employ one worker while open and send it away while closed, animal emitters keep
// their number of animals (vultures only at a dead animal, high above it), rail homes put
// their vehicles on the track one per update, nothing happens to an object held for
// placement, and the service controller keeps asking for the service animation.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/PopulationControllers.h"
#include "game/behaviour/StateMachine.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/shell/AIControllerPrototypes.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Fixture that calls UpdateObject on the controllers directly, so a test decides exactly how many
// updates an object gets. The last test instead goes through the AI system, to check names and
// controller lists.
class PopulationTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();
        // 0 means that no object is held for placement. The controllers skip the object whose id
        // is set here, so an id left set would silently turn an update into a no-op.
        BUILDSYSTEM().SetPreviewObject(0);
    }
    void TearDown() override
    {
        // Cleared while the test's world still stands, so that the id of an object of this test is
        // not carried into the next one.
        BUILDSYSTEM().SetPreviewObject(0);
        NavigationWorldTest::TearDown();
    }

    // An object of the item standing at (x, y, z) with heading 1, under the id (0: the next).
    static ObjectPtr Place(const char* name, const char* folder, float x, float y, float z = 0.0f,
                           uint32_t id = 0, bool loadItem = true)
    {
        // With loadItem false the object lacks its item's variables, such as OPEN. TRANSLATION and
        // ROTATION are written below without a null check, so every object placed here must have
        // both either way.
        ObjectPtr object = GAMEOBJECTMANAGER().CreateObject(name, folder, loadItem, id);
        // ASSERT_TRUE needs a function returning void, so the failure is recorded here and null is
        // handed back.
        EXPECT_TRUE(object);
        if (!object)
            return nullptr;
        *object->FindVec3Variable(TRANSLATION) = NiPoint3(x, y, z);
        // Not zero, so that ExpectMember can tell a heading taken over from the emitter from one
        // left at 0.
        object->FindVec3Variable(ROTATION)->z = 1.0f;
        return object;
    }

    // The objects linked to the emitter that still exist, in link order.
    static std::vector<ObjectPtr> Linked(const ObjectPtr& emitter)
    {
        std::vector<ObjectPtr> objects;
        // Size counts links, and a link may name an object that is gone. Such ids are skipped, so
        // the result can be shorter than Size; the tests rely on this after a member is destroyed.
        for (int32_t i = 0; i < LinkedObjects::Size(emitter); ++i)
        {
            ObjectPtr object;
            if (GAMEOBJECTMANAGER().GetObjectPtr(LinkedObjects::GetAt(emitter, i), object))
                objects.push_back(object);
        }
        return objects;
    }

    // Asks the manager by id rather than looking at a pointer: a test may still hold a shared_ptr
    // to an object that the manager has already dropped.
    static bool Exists(uint32_t id)
    {
        ObjectPtr object;
        return GAMEOBJECTMANAGER().GetObjectPtr(id, object);
    }

    // The found flag is dropped, so a missing variable shows up as whatever value the lookup
    // returns, not as a separate failure.
    static uint32_t ULong(const GameObject& object, int32_t key)
    {
        bool found = false;
        return object.FindULongVariable(key, found);
    }

    static NiPoint3 Vec3(const GameObject& object, int32_t key)
    {
        bool found = false;
        return object.FindVec3Variable(key, found);
    }

    // A member made by the emitter's update: linked both ways, at the position given, with the
    // emitter's heading.
    static void ExpectMember(const ObjectPtr& member, const ObjectPtr& emitter,
                             const NiPoint3& position)
    {
        // A failed ASSERT leaves this helper but not the calling test: without exactly one back
        // link the position checks are skipped and the test goes on.
        const std::vector<ObjectPtr> back = Linked(member);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0], emitter);
        const NiPoint3 at = Vec3(*member, TRANSLATION);
        EXPECT_FLOAT_EQ(at.x, position.x);
        EXPECT_FLOAT_EQ(at.y, position.y);
        EXPECT_FLOAT_EQ(at.z, position.z);
        // The expected heading is the 1 that Place gives and is not read from the emitter, so this
        // helper fits emitters made by Place and not turned since.
        EXPECT_FLOAT_EQ(Vec3(*member, ROTATION).z, 1.0f);
    }

    // Employed workers and vehicles start indoors with their emitter as interactor.
    static void ExpectEmployed(const GameObject& member, const GameObject& emitter)
    {
        EXPECT_TRUE(member.GetBoolVariable(INDOOR));
        EXPECT_EQ(ULong(member, INTERACTORID), emitter.GetId());
    }

    // googletest builds a new fixture for each test, so no controller carries state from one test
    // to the next. NiPointer counts references and frees them with the fixture.
    NiPointer<StaffHomeController> staffHome = new StaffHomeController;
    NiPointer<ServiceEmitterController> serviceEmitter = new ServiceEmitterController;
    NiPointer<AnimalEmitterController> animalEmitter = new AnimalEmitterController;
    NiPointer<RailHomeController> railHome = new RailHomeController;
    NiPointer<ServiceAIController> serviceAI = new ServiceAIController;
};

TEST_F(PopulationTest, AnOpenStaffHomeEmploysOneMemberAndSendsItAwayWhenClosed)
{
    // Three different coordinates, none of them zero, so that a swapped or dropped axis shows in
    // ExpectMember.
    const ObjectPtr home = Place("keeperlodge", "buildings", 1000.0f, 1200.0f, 30.0f);
    staffHome->UpdateObject(home);
    std::vector<ObjectPtr> staff = Linked(home);
    ASSERT_EQ(staff.size(), 1u);
    EXPECT_EQ(staff[0]->GetName(), "keeperlodge");
    EXPECT_EQ(staff[0]->GetFolder(), "staff");
    ExpectMember(staff[0], home, NiPoint3(1000.0f, 1200.0f, 30.0f));
    ExpectEmployed(*staff[0], *home);

    // The highest id serves as a counter of creations in these tests: if it is the same after an
    // update, the update created nothing, not even an object it removed again.
    const uint32_t before = GameObjectManager::GetMaxId();
    staffHome->UpdateObject(home);
    EXPECT_EQ(GameObjectManager::GetMaxId(), before);
    EXPECT_EQ(Linked(home).size(), 1u);

    // A member that is gone is replaced.
    BuildTools::DeleteObject(staff[0]->GetId(), false);
    staffHome->UpdateObject(home);
    staff = Linked(home);
    ASSERT_EQ(staff.size(), 1u);
    // before was the highest id while the first member lived, so a higher id proves that this is a
    // new object and not the deleted one.
    EXPECT_GT(staff[0]->GetId(), before);

    *home->FindBoolVariable(OPEN) = false;
    // The id is copied before the list is cleared, because afterwards the test has no pointer left
    // to ask for it.
    const uint32_t member = staff[0]->GetId();
    // Gives up the test's own references, so that nothing here keeps the member alive when the
    // update sends it away.
    staff.clear();
    staffHome->UpdateObject(home);
    EXPECT_FALSE(Exists(member));
    EXPECT_TRUE(Linked(home).empty());
    staffHome->UpdateObject(home); // nobody left to send away
    // The replacement had the highest id, so equality shows that neither of the two closed updates
    // created anything.
    EXPECT_EQ(GameObjectManager::GetMaxId(), member);
}

TEST_F(PopulationTest, AClosedOrUnmarkedStaffHomeEmploysNobodyAndSendsOneAwayPerUpdate)
{
    for (const bool hasOpen : {false, true})
    {
        SCOPED_TRACE(hasOpen ? "OPEN false" : "no OPEN");
        // Without its item the home has no OPEN variable.
        const ObjectPtr home =
            Place("keeperlodge", "buildings", 1000.0f, 1000.0f, 0.0f, 0, hasOpen);
        if (hasOpen)
            *home->FindBoolVariable(OPEN) = false;
        // Guards the premise of both rounds: the item itself brings OPEN, and without the item the
        // variable is really absent rather than false.
        ASSERT_EQ(home->FindBoolVariable(OPEN) != nullptr, hasOpen);
        const uint32_t before = GameObjectManager::GetMaxId();
        staffHome->UpdateObject(home);
        EXPECT_EQ(GameObjectManager::GetMaxId(), before);

        // Two members linked from earlier days, and a linked object that is no staff.
        const ObjectPtr first = Place("keeperlodge", "staff", 0.0f, 0.0f);
        const ObjectPtr other = Place("chick", "animals", 0.0f, 0.0f);
        const ObjectPtr second = Place("keeperlodge", "staff", 0.0f, 0.0f);
        // The chick is linked first on purpose. A controller that simply dropped the first link
        // would remove it, whereas the right one passes over it to the first linked staff member.
        for (const ObjectPtr& linked : {other, first, second})
            LinkedObjects::ForEach(home, linked);
        staffHome->UpdateObject(home);
        // One update removes one member, the earlier linked one. The second must survive until the
        // next update, and a third update with no staff left must not fall back on the chick.
        EXPECT_FALSE(Exists(first->GetId()));
        EXPECT_TRUE(Exists(second->GetId()));
        staffHome->UpdateObject(home);
        EXPECT_FALSE(Exists(second->GetId()));
        staffHome->UpdateObject(home);
        EXPECT_TRUE(Exists(other->GetId()));
    }
}

TEST_F(PopulationTest, AServiceBuildingKeepsOneWorkerInTheServiceAnimationWhileOpen)
{
    // Place writes the translation and heading but not the cell position, so POSITION is set
    // separately. The worker's INTERACTORPOS is compared with that same cell below.
    const ObjectPtr kiosk = Place("kiosk", "buildings", 1400.0f, 1000.0f);
    *kiosk->FindCellVariable(POSITION) = At(1400.0f, 1000.0f);
    serviceEmitter->UpdateObject(kiosk);
    const std::vector<ObjectPtr> workers = Linked(kiosk);
    ASSERT_EQ(workers.size(), 1u);
    const ObjectPtr worker = workers[0];
    EXPECT_EQ(worker->GetName(), "vendor");
    EXPECT_EQ(worker->GetFolder(), "special");
    ExpectMember(worker, kiosk, NiPoint3(1400.0f, 1000.0f, 0.0f));
    ExpectEmployed(*worker, *kiosk);
    // Asked to play the service animation in place, facing the building.
    EXPECT_EQ(*worker->FindAnimCodeVariable(TARGETANIM), ServiceAIController::kServiceAnim);
    bool found = false;
    // A cell of -1 stands for no goal, so the worker plays the animation where it is instead of
    // walking somewhere first.
    EXPECT_EQ(worker->FindPositionVariable(TARGETPOS, found).cell, -1);
    EXPECT_EQ(worker->FindPositionVariable(INTERACTORPOS, found).cell, At(1400.0f, 1000.0f).cell);
    EXPECT_EQ(worker->FindLongVariable(INTERACTORDIFF, found), 0);

    // Open with its worker: nothing.
    const uint32_t before = GameObjectManager::GetMaxId();
    serviceEmitter->UpdateObject(kiosk);
    EXPECT_EQ(GameObjectManager::GetMaxId(), before);
    EXPECT_TRUE(Exists(worker->GetId()));

    // Closed with its worker: it leaves; closed with none: nothing.
    *kiosk->FindBoolVariable(OPEN) = false;
    serviceEmitter->UpdateObject(kiosk);
    EXPECT_FALSE(Exists(worker->GetId()));
    serviceEmitter->UpdateObject(kiosk);
    // before was taken when the worker already existed, so this covers all three later updates:
    // the open one and both closed ones created nothing.
    EXPECT_EQ(GameObjectManager::GetMaxId(), before);
    EXPECT_TRUE(Linked(kiosk).empty());
}

TEST_F(PopulationTest, AnAnimalEmitterKeepsItsCountOfAdultsOfTheSexOfItsIdsParity)
{
    // Both parities are run because a single one would also pass if the sex were a constant.
    for (const bool odd : {true, false})
    {
        SCOPED_TRACE(odd ? "odd id" : "even id");
        // An id well above the ones the manager hands out next.
        uint32_t id = GameObjectManager::GetMaxId() + 100;
        if ((id % 2 == 1) != odd)
            ++id;
        const ObjectPtr hatchery = Place("hatchery", "buildings", 800.0f, 900.0f, 0.0f, id);
        // An update adds one animal, so three updates reach the count and the fourth must add
        // nothing.
        for (int32_t update = 0; update < 4; ++update)
            animalEmitter->UpdateObject(hatchery);
        const std::vector<ObjectPtr> chicks = Linked(hatchery);
        ASSERT_EQ(chicks.size(), 3u); // EMITTERCOUNT 3
        for (const ObjectPtr& chick : chicks)
        {
            EXPECT_EQ(chick->GetName(), "chick");
            EXPECT_EQ(chick->GetFolder(), "animals"); // EMITTERFOLDER
            ExpectMember(chick, hatchery, NiPoint3(800.0f, 900.0f, 0.0f));
            bool found = false;
            // All three chicks share one sex although their own ids differ, so the parity that
            // decides is that of the hatchery's id: odd gives 1, even gives 0.
            EXPECT_EQ(chick->FindShortVariable(SEX, found), odd ? 1 : 0);
            EXPECT_GT(chick->FindInt64Variable(LIFECOUNT, found), 0); // adult
        }
        // One gone: the count is taken afresh and the gap filled.
        GAMEOBJECTMANAGER().DestroyObject(chicks[1]->GetId());
        animalEmitter->UpdateObject(hatchery);
        EXPECT_EQ(Linked(hatchery).size(), 3u);
    }

    // Without EMITTERCOUNT nothing is kept.
    const ObjectPtr bare = Place("emptynest", "buildings", 800.0f, 900.0f);
    const uint32_t before = GameObjectManager::GetMaxId();
    animalEmitter->UpdateObject(bare);
    EXPECT_EQ(GameObjectManager::GetMaxId(), before);
}

TEST_F(PopulationTest, VulturesComeOnlyToADeadAnimalAndStartHighAboveGroundOrWater)
{
    // The emitter's cell holds water up to 150 above its ground.
    const int32_t cell = WORLD().GetCellIndexAt(1500.0f, 1500.0f);
    // The water makes the second place differ from the first: the start height is then measured
    // from the surface and not from the animal lying at 0.
    SetWater(cell, 150.0f);
    const struct
    {
        const char* what;
        // start is the height expected for a new vulture, 2000 above the base: 20 + 2000 = 2020 on
        // dry ground, and 150 + 2000 = 2150 over the water.
        float x, y, z, start;
    } places[] = {{"on the ground", 1000.0f, 1000.0f, 20.0f, 2020.0f},
                  {"in the water", 1500.0f, 1500.0f, 0.0f, 2150.0f}};
    for (const auto& place : places)
    {
        SCOPED_TRACE(place.what);
        // First set to the state just below Dead, so that the check for a living animal sits right
        // at the boundary.
        const ObjectPtr gnu = Place("gnu", "animal", place.x, place.y, place.z);
        *gnu->FindLongVariable(AISTATE) = AIStates::Dead - 1;
        const uint32_t before = GameObjectManager::GetMaxId();
        animalEmitter->UpdateObject(gnu);
        EXPECT_EQ(GameObjectManager::GetMaxId(), before) << "a living animal draws no vulture";

        *gnu->FindLongVariable(AISTATE) = AIStates::Dead;
        // Two updates fill the count of two and the third must leave it there.
        for (int32_t update = 0; update < 3; ++update)
            animalEmitter->UpdateObject(gnu);
        const std::vector<ObjectPtr> vultures = Linked(gnu);
        ASSERT_EQ(vultures.size(), 2u); // EMITTERCOUNT 2
        for (const ObjectPtr& vulture : vultures)
        {
            EXPECT_EQ(vulture->GetName(), "vulture");
            EXPECT_EQ(vulture->GetFolder(), "animal"); // the emitter's own folder
            ExpectMember(vulture, gnu, NiPoint3(place.x, place.y, place.start));
        }
    }

    // An emitter that is no animal draws vultures without a death.
    const ObjectPtr perch = Place("gnu", "animal", 1000.0f, 1000.0f);
    *perch->FindBoolVariable(ANIMAL) = false;
    // Its AISTATE is not set to Dead, so the cleared ANIMAL flag is what lets the vulture come. A
    // single update brings a single vulture.
    animalEmitter->UpdateObject(perch);
    EXPECT_EQ(Linked(perch).size(), 1u);
}

TEST_F(PopulationTest, ARailHomePutsItsVehiclesOnTheTrackOnePerUpdate)
{
    const ObjectPtr depot = Place("depot", "rail", 600.0f, 700.0f, 10.0f);
    // The link count expected after each update: one vehicle, then the second, and no third
    // because the depot is then complete.
    for (const size_t expected : {1u, 2u, 2u})
    {
        railHome->UpdateObject(depot);
        EXPECT_EQ(Linked(depot).size(), expected);
    }
    for (const ObjectPtr& jeep : Linked(depot))
    {
        EXPECT_EQ(jeep->GetName(), "jeep");
        EXPECT_EQ(jeep->GetFolder(), "rail");
        ExpectMember(jeep, depot, NiPoint3(600.0f, 700.0f, 10.0f));
        ExpectEmployed(*jeep, *depot);
    }
}

TEST_F(PopulationTest, AnObjectHeldForPlacementIsNeverServed)
{
    const ObjectPtr home = Place("keeperlodge", "buildings", 1000.0f, 1000.0f);
    const ObjectPtr kiosk = Place("kiosk", "buildings", 1000.0f, 1000.0f);
    const ObjectPtr hatchery = Place("hatchery", "buildings", 1000.0f, 1000.0f);
    const ObjectPtr depot = Place("depot", "rail", 1000.0f, 1000.0f);
    const ObjectPtr vendor = MakeActor("walker", 1200.0f, 1000.0f);
    // The table holds plain pointers, which is enough because the fixture's NiPointers own the
    // controllers throughout the test. The vendor's row has to stay last: the check for TARGETANIM
    // 0 runs in every row, and once the vendor is served that value is no longer 0.
    const std::pair<AIController*, ObjectPtr> served[] = {{staffHome, home},
                                                          {serviceEmitter, kiosk},
                                                          {animalEmitter, hatchery},
                                                          {railHome, depot},
                                                          {serviceAI, vendor}};
    for (const auto& [controller, object] : served)
    {
        SCOPED_TRACE(object->GetName());
        // Only the object of this row is held, so the check concerns the very object being
        // updated.
        BUILDSYSTEM().SetPreviewObject(object->GetId());
        const uint32_t before = GameObjectManager::GetMaxId();
        controller->UpdateObject(object);
        EXPECT_EQ(GameObjectManager::GetMaxId(), before);
        EXPECT_EQ(*vendor->FindAnimCodeVariable(TARGETANIM), 0);

        BUILDSYSTEM().SetPreviewObject(0); // set down: served
        controller->UpdateObject(object);
        // The service controller creates no object, so its work shows in the vendor's animation.
        // Each of the four emitters creates exactly one object in its first update after release.
        if (object == vendor)
            EXPECT_EQ(*vendor->FindAnimCodeVariable(TARGETANIM), ServiceAIController::kServiceAnim);
        else
            EXPECT_EQ(GameObjectManager::GetMaxId(), before + 1);
    }
}

TEST_F(PopulationTest, TheServiceControllerLeavesAnimation311AloneForItsFirstSeconds)
{
    const ObjectPtr vendor = MakeActor("walker", 1000.0f, 1000.0f);
    const ObjectPtr counter = Place("kiosk", "buildings", 1100.0f, 1000.0f);
    const struct
    {
        int32_t animation;
        float moveTime;
        // The limit lies above 1.4 and at or below 1.5 seconds, and it concerns 311 alone: 110 is
        // replaced even at time 0.
        bool asked;
    } cases[] = {{311, 1.0f, false}, {311, 1.4f, false}, {311, 1.5f, true}, {110, 0.0f, true}};
    // One vendor goes through all rows. An asked row overwrites TARGETANIM and clears
    // INTERACTORID, so both are written afresh each time; finding them unchanged then shows that
    // the controller kept its hands off.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.animation << " at " << c.moveTime << " s");
        *vendor->FindAnimCodeVariable(ANIMATION) = static_cast<AnimCode>(c.animation);
        *vendor->FindAnimCodeVariable(TARGETANIM) = static_cast<AnimCode>(114);
        *vendor->FindFloatVariable(MOVETIME) = c.moveTime;
        *vendor->FindULongVariable(INTERACTORID) = counter->GetId();
        serviceAI->UpdateObject(vendor);
        // Asked to play the service animation in place, with no interactor.
        EXPECT_EQ(*vendor->FindAnimCodeVariable(TARGETANIM),
                  c.asked ? ServiceAIController::kServiceAnim : 114);
        EXPECT_EQ(ULong(*vendor, INTERACTORID), c.asked ? 0u : counter->GetId());
    }
}

TEST_F(PopulationTest, ThePrototypesServeTheObjectsThatNameThem)
{
    AISystemImpl& ai = AISYSTEM();
    shell::RegisterControllerPrototypes(ai);
    // dynamic_cast of a null pointer yields null, so this fails both for a name that is not
    // registered and for one registered with another type.
    EXPECT_TRUE(dynamic_cast<StaffHomeController*>(ai.GetController("staffhome")));
    EXPECT_TRUE(dynamic_cast<ServiceEmitterController*>(ai.GetController("serviceemitter")));
    EXPECT_TRUE(dynamic_cast<AnimalEmitterController*>(ai.GetController("animalemitter")));
    EXPECT_TRUE(dynamic_cast<RailHomeController*>(ai.GetController("railhome")));
    EXPECT_TRUE(dynamic_cast<ServiceAIController*>(ai.GetController("serviceai")));
    ASSERT_TRUE(ai.Initialize());

    // Placed like the player places it: its controller list attaches it.
    const uint32_t kiosk = BuildTools::CreateObject(
        "kiosk", "buildings", NiPoint3(1000.0f, 1000.0f, 0.0f), 0.0f, 0, false, false);
    ASSERT_NE(kiosk, 0u);
    ASSERT_TRUE(BuildTools::FinishPlacement(kiosk, false));
    // Nothing calls the kiosk's controller directly here. The worker can appear only because
    // finishing the placement attached the kiosk to it.
    ai.Update(EventData{});
    const uint32_t worker = LinkedObjects::GetAtById(kiosk, 0);
    ObjectPtr vendor;
    ASSERT_TRUE(GAMEOBJECTMANAGER().GetObjectPtr(worker, vendor));
    // The worker's own controller list put it under the service controller.
    *vendor->FindAnimCodeVariable(TARGETANIM) = static_cast<AnimCode>(114);
    // The kiosk already asked for the service animation when it employed the worker. Overwriting
    // it first means that its return must come from a controller serving the worker itself.
    ai.Update(EventData{});
    EXPECT_EQ(*vendor->FindAnimCodeVariable(TARGETANIM), ServiceAIController::kServiceAnim);
    EXPECT_EQ(LinkedObjects::SizeById(kiosk), 1);
    ai.Stop();
}
} // namespace
