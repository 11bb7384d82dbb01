/*
 * Drives a GameObjectManager through creation, look-up, destruction and reset, and compares its id
 * table, its folder and flag indexes, its name counts and its memory estimate after each kind of
 * change. The fixture gives a test its own manager, but the max-id counter is static and survives
 * from one manager to the next, so it is set to 0 before the test body runs. Several tests predict
 * exact ids from that start. The removal tests replace entries in the manager's list of step
 * functions with wrappers that record or interfere, then destroy objects and compare the recorded
 * (step, id) pairs.
 */
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/tests/WorldTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// GoogleTest builds a new fixture for each test, so the manager, its wrapped steps and the
// recorded calls start afresh.
class GameObjectManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        worldtest::UseFixtureStore();
        // The counter belongs to the class, not to the manager member, so a new fixture alone
        // would not restart it. From 0, the first automatic id is 1.
        GameObjectManager::SetMaxId(0);
    }

    // Wraps every removal step so that each call is recorded as (step, id).
    void RecordSteps()
    {
        // This must be a reference: the wrappers have to land in the manager's own list, not in a
        // copy.
        auto& steps = manager.RemovalSteps();
        for (size_t i = 0; i < steps.size(); ++i)
        {
            // The initialiser of inner copies the old step before the assignment replaces it;
            // capturing the list by reference instead would make the wrapper call itself. The
            // index is captured by value because the loop variable is gone when the step runs.
            steps[i] = [this, i, inner = steps[i]](uint32_t id) {
                // Recorded before the real step runs, so calls caused by a nested destroy come
                // after the entry of the step that caused them.
                calls.emplace_back(static_cast<int>(i), id);
                inner(id);
            };
        }
    }

    GameObjectManager manager;
    // Pairs of step index and object id in the order the steps began; it stays empty unless
    // RecordSteps was called.
    std::vector<std::pair<int, uint32_t>> calls;
};
} // namespace

TEST_F(GameObjectManagerTest, IdsAndTheMaxIdCounter)
{
    // An id argument of 0 asks for an automatic id, which is the counter plus one: 0 gives 1, then
    // 1 gives 2.
    EXPECT_EQ(manager.CreateObject("lion", "animals", true, 0)->GetId(), 1u);
    EXPECT_EQ(manager.CreateObject("lion", "animals", true, 0)->GetId(), 2u);

    GameObjectManager::SetMaxId(3);
    EXPECT_EQ(manager.CreateObject("kiosk", "building", true, 7)->GetId(), 7u);
    EXPECT_EQ(GameObjectManager::GetMaxId(), 3u); // a given id leaves the counter alone
    // Automatic numbering goes on from the counter, 3, and not from the highest id in use, 7, so
    // the result is 4.
    EXPECT_EQ(manager.CreateObject("kiosk", "building", true, 0)->GetId(), 4u);
    // RaiseMaxId only moves the counter up: 3 becomes 7, and the later call with 2 leaves it at 7.
    // SetMaxId, by contrast, can lower it.
    GameObjectManager::RaiseMaxId(7);
    EXPECT_EQ(GameObjectManager::GetMaxId(), 7u);
    GameObjectManager::RaiseMaxId(2);
    EXPECT_EQ(GameObjectManager::GetMaxId(), 7u);
    EXPECT_EQ(GameObjectManager::NewId(), 8u);
    // NewId used up id 8 without filing anything, so the count covers just the four created
    // objects: 1, 2, 7 and 4.
    EXPECT_EQ(manager.GetObjectCount(), 4u);
}

TEST_F(GameObjectManagerTest, LookUpByIdNameAndFolder)
{
    auto lion = manager.CreateObject("lion", "animals", true, 0);
    manager.CreateObject("kiosk", "building", true, 0);
    manager.CreateObject("home", "staffhome", true, 0);
    std::shared_ptr<GameObject> found;
    EXPECT_TRUE(manager.GetObjectById(lion->GetId(), found));
    EXPECT_EQ(found, lion);
    // Starts out non-null so that a failed look-up which cleared its output would show up below.
    std::shared_ptr<GameObject> kept = lion;
    EXPECT_FALSE(manager.GetObjectById(99, kept));
    EXPECT_EQ(kept, lion); // untouched on failure
    EXPECT_TRUE(manager.ObjectExists(lion->GetId()));
    EXPECT_FALSE(manager.HasObject(99));
    EXPECT_EQ(manager.CountObjects("kiosk", "building"), 1);
    // Names are compared with case, and the next check shows that the folder has to match as well
    // as the name.
    EXPECT_EQ(manager.CountObjects("Kiosk", "building"), 0);
    EXPECT_EQ(manager.CountObjects("kiosk", "staffhome"), 0);
    EXPECT_EQ(manager.GetObjects().size(), 3u);
}

TEST_F(GameObjectManagerTest, FlagIndexFollowsFlagsAtEntry)
{
    // Flags have to be registered before the objects are created, because an object is filed under
    // its flags when it enters the manager.
    manager.AddIndexedFlag(ANIMAL);
    manager.AddIndexedFlag(BUILDING);
    auto lion = manager.CreateObject("lion", "animals", true, 0);   // ANIMAL true
    auto kiosk = manager.CreateObject("kiosk", "building", true, 0); // BUILDING true
    auto ghost = manager.CreateObject("ghost", "animals", true, 0);  // no ANIMAL
    EXPECT_EQ(manager.GetObjectsWithFlag(ANIMAL).size(), 1u);
    EXPECT_EQ(manager.GetObjectsWithFlag(ANIMAL).count(lion->GetId()), 1u);
    EXPECT_EQ(manager.GetObjectsWithFlag(BUILDING).count(kiosk->GetId()), 1u);

    // Setting the flag later does not file the object.
    ASSERT_TRUE(ghost->AddBoolVariable("animal", true));
    EXPECT_EQ(manager.GetObjectsWithFlag(ANIMAL).count(ghost->GetId()), 0u);
    // The return value is the number of flags removed, so a second removal of the same flag yields
    // 0 rather than an error.
    EXPECT_EQ(manager.RemoveIndexedFlag(BUILDING), 1u);
    EXPECT_EQ(manager.RemoveIndexedFlag(BUILDING), 0u);
}

TEST_F(GameObjectManagerTest, DestroyingKeepsTheFolderEntryAndLowersTheNameCount)
{
    manager.AddIndexedFlag(ANIMAL);
    auto lion = manager.CreateObject("lion", "animals", true, 0);
    manager.CreateObject("lion", "animals", true, 0);
    EXPECT_EQ(manager.GetNameCount("lion"), 2);
    // The id is saved first because the only named pointer to the object is given up two lines
    // below.
    const uint32_t id = lion->GetId();
    std::weak_ptr<GameObject> watch = lion;
    // Drops the test's own reference; from here the weak pointer tells whether the manager still
    // holds one.
    lion.reset();

    manager.DestroyObject(id);
    EXPECT_TRUE(watch.expired()); // the manager held the last reference
    EXPECT_FALSE(manager.ObjectExists(id));
    // The remaining entry here and in the flag index belongs to the second lion, so destroying one
    // object leaves its neighbours in the shared folder and flag groups alone.
    EXPECT_EQ(manager.GetObjectsInFolder("animals").size(), 1u);
    EXPECT_EQ(manager.GetObjectsWithFlag(ANIMAL).size(), 1u);
    EXPECT_EQ(manager.GetNameCount("lion"), 1);

    // The second lion was never kept in a variable, so its id is taken from the key of the one
    // entry left in the table.
    manager.DestroyObject(manager.GetObjects().begin()->first);
    EXPECT_EQ(manager.GetObjectCount(), 0u);
    EXPECT_TRUE(manager.GetObjectsInFolder("animals").empty());
    EXPECT_EQ(manager.GetNameCount("lion"), 0);
}

// Unlike DestroyObject, which lowers the count of the object's name, DestroyAllObjects leaves the
// name counts as they were.
TEST_F(GameObjectManagerTest, DestroyAllEmptiesTheIndexesButKeepsCounts)
{
    manager.AddIndexedFlag(ANIMAL);
    manager.CreateObject("lion", "animals", true, 0);
    manager.CreateObject("kiosk", "building", true, 0);
    // The estimate of a manager with no objects, flags or names serves as the baseline for both
    // sums below.
    const int32_t fresh = GameObjectManager().EstimateMemory();
    manager.DestroyAllObjects();
    EXPECT_EQ(manager.GetObjectCount(), 0u);
    EXPECT_EQ(manager.GetNameCount("lion"), 1);
    EXPECT_EQ(manager.GetNameCount("kiosk"), 1);
    // Left: the manager itself, its one indexed flag and the two name counts.
    const int32_t counts = 2 * static_cast<int32_t>(sizeof(std::string) + sizeof(int32_t));
    // With a 32-byte std::string the two name counts add 2 * (32 + 4) = 72 bytes and the flag adds
    // 4, so 76 above the baseline. Only the size of the string object is counted, not its
    // characters.
    EXPECT_EQ(manager.EstimateMemory(), fresh + static_cast<int32_t>(sizeof(int32_t)) + counts);
    // Two automatic ids were handed out and emptying the manager does not give them back.
    EXPECT_EQ(GameObjectManager::GetMaxId(), 2u);

    manager.Reset(); // also forgets the indexed flags
    // The estimate falls by the 4 bytes of the flag and no more, which shows that Reset keeps the
    // name counts too.
    EXPECT_EQ(manager.EstimateMemory(), fresh + counts);
}

TEST_F(GameObjectManagerTest, EstimateMemoryCountsThePayload)
{
    for (int32_t flag : {ANIMAL, VISITOR, STAFF, PLANT, BUILDING, DEVICE, WASTE})
        manager.AddIndexedFlag(flag);
    const int32_t managerSize = static_cast<int32_t>(sizeof(GameObjectManager));
    // A registered flag without objects costs just its key, so seven flags add 7 * 4 = 28 bytes.
    EXPECT_EQ(manager.EstimateMemory(), managerSize + 7 * static_cast<int32_t>(sizeof(int32_t)));

    manager.CreateObject("lion", "animals", true, 0); // ANIMAL set
    // One id and one shared pointer: the price of listing an object in any of the three indexes
    // summed below.
    const size_t entry = sizeof(uint32_t) + sizeof(std::shared_ptr<GameObject>);
    // The object's own size is added once, with the id index; the folder and flag groups add only
    // a key, a map and an entry. The six flags the lion lacks add nothing beyond their keys.
    const size_t expected = sizeof(GameObjectManager) + 7 * sizeof(int32_t) +
                            (sizeof(GameObject) + entry) +                       // id index
                            (sizeof(std::string) + sizeof(GameObjectManager::ObjectMap) + entry) +
                            (sizeof(std::string) + sizeof(int32_t)) +            // name count
                            (sizeof(int32_t) + sizeof(GameObjectManager::ObjectMap) + entry);
    EXPECT_EQ(manager.EstimateMemory(), static_cast<int32_t>(expected));
}

TEST_F(GameObjectManagerTest, AddObjectFilesUnderItsOwnId)
{
    EXPECT_FALSE(manager.AddObject(nullptr));
    auto object = std::make_shared<GameObject>("kiosk", "building", true);
    // The id has to be set before AddObject, which files the object under the id it carries at
    // that moment.
    object->SetId(50);
    EXPECT_TRUE(manager.AddObject(object));
    EXPECT_TRUE(manager.ObjectExists(50));
    EXPECT_EQ(manager.GetObjectsInFolder("building").count(50), 1u);
    // Filing an object with its own id does not move the counter, even though 50 is above it.
    EXPECT_EQ(GameObjectManager::GetMaxId(), 0u);
}

// Look-ups by id stay right for small and very large ids while the table grows past many
// rehashes, when an id is filed again, after a destroy and after a reset.
TEST_F(GameObjectManagerTest, LookUpsFollowFilingDestroyAndReset)
{
    // Keeps the originals alive through replacement, destruction and reset, so the addresses
    // compared below cannot be reused by newer objects.
    std::vector<std::shared_ptr<GameObject>> objects;
    // The ids 1048575 and 1048576 lie on either side of 2^20, and 4000000000 does not fit a signed
    // 32-bit integer, so a narrowing cast on the way would show.
    for (uint32_t id : {1u, 2u, 3000u, (1u << 20) - 1, 1u << 20, 4000000000u})
    {
        auto object = std::make_shared<GameObject>();
        object->SetId(id);
        ASSERT_TRUE(manager.AddObject(object));
        objects.push_back(object);
    }
    GameObjectManager::SetMaxId(5000);
    for (int i = 0; i < 5000; ++i) // ids 5001-10000; the map rehashes many times over
        manager.CreateObject("kiosk", "building", true, 0);
    for (const auto& object : objects)
    {
        std::shared_ptr<GameObject> found;
        ASSERT_TRUE(manager.GetObjectById(object->GetId(), found)) << object->GetId();
        EXPECT_EQ(found, object);
        // PeekObject returns a raw pointer and GetObjectById a shared one; both have to name the
        // same object for small and large ids alike.
        EXPECT_EQ(manager.PeekObject(object->GetId()), object.get()) << object->GetId();
    }
    // These ids fall below the first filed id, just before and just after the created range, in a
    // wide gap, and one above the largest.
    for (uint32_t absent : {0u, 4999u, 10001u, 2999999u, 4000000001u})
    {
        EXPECT_FALSE(manager.ObjectExists(absent)) << absent;
        EXPECT_EQ(manager.PeekObject(absent), nullptr) << absent;
    }

    // Filing under a taken id replaces the earlier object. The old one is still alive in the
    // vector, so both look-ups must return the new address and not merely a valid one.
    auto replacement = std::make_shared<GameObject>();
    replacement->SetId(3000);
    manager.AddObject(replacement);
    EXPECT_EQ(manager.FindObject(3000), replacement);
    EXPECT_EQ(manager.PeekObject(3000), replacement.get());

    for (uint32_t id : {2u, 1u << 20, 4000000000u})
    {
        manager.DestroyObject(id);
        EXPECT_FALSE(manager.ObjectExists(id)) << id;
        EXPECT_EQ(manager.FindObject(id), nullptr) << id;
        EXPECT_EQ(manager.PeekObject(id), nullptr) << id;
    }
    EXPECT_TRUE(manager.ObjectExists(1));
    // Element 3 has id 1048575, the direct neighbour of the destroyed 1048576, and must not have
    // been removed with it.
    EXPECT_EQ(manager.PeekObject((1u << 20) - 1), objects[3].get());

    manager.Reset();
    // The first three were still filed just before the reset, 3000 as the replacement; 4000 never
    // was.
    for (uint32_t id : {1u, 3000u, (1u << 20) - 1, 4000u})
    {
        EXPECT_FALSE(manager.ObjectExists(id)) << id;
        EXPECT_EQ(manager.PeekObject(id), nullptr) << id;
    }
    // An id is free again after a reset. The earlier object 1 still exists in the vector, so a
    // stale look-up would return that one.
    auto again = std::make_shared<GameObject>();
    again->SetId(1);
    manager.AddObject(again);
    EXPECT_EQ(manager.FindObject(1), again);
    EXPECT_EQ(manager.PeekObject(1), again.get());
}

// The look-up table beside the map holds references of its own: each way an object leaves the
// manager must drop them, so that nothing keeps the object alive behind the manager's back.
TEST_F(GameObjectManagerTest, NoReferenceOutlivesTheObjectsEntry)
{
    enum class Leave { Destroy, DestroyAll, Reset, Replace };
    for (const Leave leave : {Leave::Destroy, Leave::DestroyAll, Leave::Reset, Leave::Replace})
    {
        // Clears what the previous round left behind; the Replace round, for one, ends with its
        // new objects still filed.
        manager.Reset();
        std::weak_ptr<GameObject> small, large;
        {
            // The inner block ends the local references, so afterwards the two weak pointers
            // depend on the manager alone.
            auto a = std::make_shared<GameObject>();
            a->SetId(7);
            auto b = std::make_shared<GameObject>();
            b->SetId(1u << 21); // past the table: filed in the map alone
            ASSERT_TRUE(manager.AddObject(a));
            ASSERT_TRUE(manager.AddObject(b));
            small = a;
            large = b;
        }
        switch (leave)
        {
        case Leave::Destroy:
            manager.DestroyObject(7);
            manager.DestroyObject(1u << 21);
            break;
        case Leave::DestroyAll:
            manager.DestroyAllObjects();
            break;
        case Leave::Reset:
            manager.Reset();
            break;
        case Leave::Replace:
            // Here the ids stay in use while the objects change, so the old references must go
            // although no entry disappears.
            for (uint32_t id : {7u, 1u << 21})
            {
                auto other = std::make_shared<GameObject>();
                other->SetId(id);
                manager.AddObject(other);
                EXPECT_EQ(manager.PeekObject(id), other.get()) << id;
            }
            break;
        }
        // The number printed on failure is the position in the enum, from 0 for Destroy to 3 for
        // Replace.
        EXPECT_TRUE(small.expired()) << static_cast<int>(leave);
        EXPECT_TRUE(large.expired()) << static_cast<int>(leave);
    }
}

TEST_F(GameObjectManagerTest, RemovalStepsRunInOrderEvenForUnknownIds)
{
    RecordSteps();
    auto lion = manager.CreateObject("lion", "animals", true, 0);
    // The lion has id 1, so 77 names no object. All eight steps are called with it nevertheless,
    // which means a step has to cope with an id it knows nothing about.
    manager.DestroyObject(77);
    ASSERT_EQ(calls.size(), 8u);
    for (int step = 0; step < 8; ++step)
        EXPECT_EQ(calls[step], std::make_pair(step, 77u));
    EXPECT_EQ(manager.GetObjectCount(), 1u);

    // The object is still filed while its steps run.
    bool filedDuringSteps = true;
    auto& steps = manager.RemovalSteps();
    // Wraps the last step, around the recorder already there, and looks before calling inner: the
    // object has to be filed right up to the final step.
    steps[7] = [&, inner = steps[7]](uint32_t id) {
        filedDuringSteps = filedDuringSteps && manager.ObjectExists(id);
        inner(id);
    };
    manager.DestroyObject(lion->GetId());
    EXPECT_TRUE(filedDuringSteps);
    EXPECT_EQ(manager.GetObjectCount(), 0u);
}

TEST_F(GameObjectManagerTest, NestedDestroyRunsInFullFirst)
{
    RecordSteps();
    const uint32_t first = manager.CreateObject("lion", "animals", true, 0)->GetId();
    const uint32_t second = manager.CreateObject("kiosk", "building", true, 0)->GetId();
    bool firstFiledDuringSecond = false;
    auto& steps = manager.RemovalSteps();
    // The AI step of the first object destroys the second one.
    steps[6] = [&, inner = steps[6]](uint32_t id) {
        // Running the recorder first puts (6, first) ahead of the nested entries, which the
        // indexes checked below rely on.
        inner(id);
        // Without this test the second object's own step 6 would start another destroy of itself.
        if (id == first)
            manager.DestroyObject(second);
        if (id == second)
            firstFiledDuringSecond = manager.ObjectExists(first);
    };
    manager.DestroyObject(first);
    EXPECT_FALSE(manager.ObjectExists(first));
    EXPECT_FALSE(manager.ObjectExists(second));
    // While the second object is at step 6 the first has not finished its own steps, so its entry
    // must still be there.
    EXPECT_TRUE(firstFiledDuringSecond);
    // first's steps 0..6, then all eight of second, then first's last step.
    ASSERT_EQ(calls.size(), 16u);
    EXPECT_EQ(calls[6], std::make_pair(6, first));
    // With seven entries before it, the nested run fills positions 7 to 14; 7 + 8 + 1 gives the 16
    // calls.
    for (int step = 0; step < 8; ++step)
        EXPECT_EQ(calls[7 + step], std::make_pair(step, second));
    EXPECT_EQ(calls[15], std::make_pair(7, first));
    EXPECT_EQ(manager.GetNameCount("kiosk"), 0);
}

TEST_F(GameObjectManagerTest, DestroyDuringDestroyAllDoesNothing)
{
    RecordSteps();
    const uint32_t a = manager.CreateObject("lion", "animals", true, 0)->GetId();
    const uint32_t b = manager.CreateObject("kiosk", "building", true, 0)->GetId();
    // Limits the interference to the walk. Left on, the later destroy of c would make step 0 call
    // DestroyObject on a and record further steps.
    bool destroyingAll = true;
    auto& steps = manager.RemovalSteps();
    // Whichever object the walk reaches first tries to destroy the other, so the order of the walk
    // does not matter.
    steps[0] = [&, inner = steps[0]](uint32_t id) {
        inner(id);
        if (destroyingAll)
            manager.DestroyObject(id == a ? b : a);
    };
    manager.DestroyAllObjects();
    destroyingAll = false;
    EXPECT_EQ(manager.GetObjectCount(), 0u);
    // Each object's eight steps ran exactly once, from the walk.
    EXPECT_EQ(calls.size(), 16u);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [&](auto& c) { return c.second == a; }), 8);
    // The lock is released afterwards.
    const uint32_t c = manager.CreateObject("kiosk", "building", true, 0)->GetId();
    manager.DestroyObject(c);
    EXPECT_FALSE(manager.ObjectExists(c));
}

TEST_F(GameObjectManagerTest, TheSingleton)
{
    EXPECT_TRUE(GAMEOBJECTMANAGER().Init());
    auto object = GAMEOBJECTMANAGER().CreateObject("kiosk", "building", true, 0);
    EXPECT_TRUE(GAMEOBJECTMANAGER().ObjectExists(object->GetId()));
    // The singleton is shared by the whole process, so it is emptied again; the local pointer
    // keeps its object alive past the reset.
    GAMEOBJECTMANAGER().Reset();
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), 0u);
}
