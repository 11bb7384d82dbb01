// The graphic system's object table: registration by "GRAPHIC", ids sharing a bucket, graphic
// objects built from the object's variables, dropping and removal, and the table releasing
// graphic objects through their reference count.
#include "game/graphics/GraphicObjectTable.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/tests/GraphicObjectFixture.h"

#include "engine/main/NiIntegerExtraData.h"
#include "engine/main/NiTriShape.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/world/GameObject.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace graphicstest;

// Sets the variable whether the object has it already (built-in) or not.
void SetBool(GameObject& o, const char* name, bool value)
{
    // The finder hands back a pointer into the object, so an existing variable is overwritten in
    // place and only a missing one is added. A failing ASSERT_TRUE returns from this helper alone;
    // the calling test carries on with the failure recorded.
    if (bool* v = o.FindBoolVariableByName(name))
        *v = value;
    else
        ASSERT_TRUE(o.AddBoolVariable(name, value)) << name;
}
void SetFloat(GameObject& o, const char* name, float value)
{
    if (float* v = o.FindFloatVariableByName(name))
        *v = value;
    else
        ASSERT_TRUE(o.AddFloatVariable(name, value)) << name;
}
void SetVec3(GameObject& o, const char* name, const NiPoint3& value)
{
    if (NiPoint3* v = o.FindVec3VariableByName(name))
        *v = value;
    else
        ASSERT_TRUE(o.AddVec3Variable(name, value)) << name;
}

// Name and folder default to "crate" and "props", which is the scene SetUp saves. The "graphic"
// variable is written for false as well, so a test never depends on the value a new object starts
// with.
std::shared_ptr<GameObject> Object(uint32_t id, bool graphic, const char* name = "crate")
{
    auto object = std::make_shared<GameObject>(name, "props", false);
    object->SetId(id);
    SetBool(*object, "graphic", graphic);
    return object;
}

// Ids are collected in the order ForEach visits them, so comparing the result checks the walking
// order as well as the membership. The graphic pointer is ignored because an entry may hold null.
std::vector<uint32_t> Walk(const GraphicObjectTable& table)
{
    std::vector<uint32_t> ids;
    table.ForEach([&](uint32_t id, GraphicObject*) { ids.push_back(id); });
    return ids;
}

class GraphicObjectTableTest : public GraphicObjectTest
{
protected:
    void SetUp() override
    {
        GraphicObjectTest::SetUp();
        NiNodePtr root = new NiNode;
        root->AttachChild(TexturedShape("crate.dds"));
        ASSERT_TRUE(SaveScene("cast/props/crate.nif", {root}));
        // Scanning follows the save, since the objects built by the tests look for a crate that
        // must already be in the cast.
        Scan();
    }
    void TearDown() override
    {
        // The system is a member of the fixture and is destroyed only after TearDown has returned.
        // Emptying it here releases its graphic objects while the base fixture is still set up.
        system.RemoveAllObjects();
        GraphicObjectTest::TearDown();
    }
    GraphicSystemImpl system;
};

// A plain TEST is enough here: the table is used directly with empty graphic objects, so no cast
// files are needed.
TEST(GraphicObjectTableOrder, IdsSharingABucketAreFoundWalkedAndRemovedApart)
{
    // Ids that differ by a multiple of the bucket count fall into one bucket, so 5, 5 + n and 5 +
    // 2n form a chain while 2 sits in an earlier bucket.
    constexpr uint32_t n = GraphicObjectTable::kBucketCount;
    GraphicObjectTable table;
    GraphicObjectPtr first = new GraphicObject;
    GraphicObjectPtr second = new GraphicObject;
    // The chain is filled in the order 5 + n, 5, 5 + 2n. Newest first then gives 5 + 2n, 5, 5 + n,
    // which is neither ascending nor descending, so a table sorting its chains by id would not
    // pass.
    table.Set(5 + n, first);
    // A null graphic still makes an entry: it counts towards the four and shows up in the walk.
    table.Set(2, nullptr);
    table.Set(5, second);
    table.Set(5 + 2 * n, nullptr);
    EXPECT_EQ(table.GetCount(), 4u);
    // Buckets ascending, a bucket's newest id first.
    EXPECT_EQ(Walk(table), (std::vector<uint32_t>{2, 5 + 2 * n, 5, 5 + n}));

    GraphicObject* got = nullptr;
    ASSERT_TRUE(table.Get(5 + n, got));
    EXPECT_EQ(got, first);
    ASSERT_TRUE(table.Get(5, got));
    EXPECT_EQ(got, second);
    // Get answers whether the id is registered and hands the graphic out separately, so true
    // together with null means a registered id without a graphic.
    ASSERT_TRUE(table.Get(5 + 2 * n, got));
    EXPECT_EQ(got, nullptr);
    // This id shares the bucket with three entries but was never set, so the lookup has to compare
    // whole ids and not just the bucket.
    EXPECT_FALSE(table.Contains(5 + 3 * n));

    // Removing from the middle of a chain keeps the rest linked; the graphic is released only.
    EXPECT_TRUE(table.Remove(5));
    EXPECT_FALSE(table.Remove(5));
    EXPECT_EQ(Walk(table), (std::vector<uint32_t>{2, 5 + 2 * n, 5 + n}));
    // One reference is left, the local smart pointer; the table's went with the entry. The raw
    // pointer in got does not count.
    EXPECT_EQ(second->GetRefCount(), 1u);
    EXPECT_TRUE(table.Get(5 + n, got));
    EXPECT_EQ(got, first);
    // Two references: the local pointer and the table entry. RemoveAll takes away the second,
    // which leaves 1 below.
    EXPECT_EQ(first->GetRefCount(), 2u);
    table.RemoveAll();
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(first->GetRefCount(), 1u);
}

TEST_F(GraphicObjectTableTest, AddRegistersOnlyGraphicObjectsOnce)
{
    // An object whose "graphic" is false is refused and leaves no entry behind, not even one with
    // a null graphic.
    EXPECT_FALSE(system.AddObject(Object(7, false)));
    EXPECT_FALSE(system.HasObject(7));
    EXPECT_FALSE(system.AddObject(nullptr));

    auto crate = Object(8, true);
    ASSERT_TRUE(system.AddObject(crate));
    GraphicObject* graphic = system.GetGraphicObject(8);
    ASSERT_NE(graphic, nullptr);
    EXPECT_TRUE(system.HasGraphic(crate));
    // Adding a registered id again returns false and leaves the first graphic in place, so
    // pointers taken earlier stay valid.
    EXPECT_FALSE(system.AddObject(crate));
    EXPECT_EQ(system.GetGraphicObject(8), graphic);
    EXPECT_EQ(system.GetObjectCount(), 1u);

    // HasGraphic also asks for "GRAPHIC" on the object itself.
    EXPECT_FALSE(system.HasGraphic(Object(8, false)));
    // Id 0 never gets a graphic object.
    EXPECT_EQ(system.CreateGraphicObject(Object(0, true)), nullptr);
}

TEST_F(GraphicObjectTableTest, TheGraphicCarriesTheObjectsIdAndVariables)
{
    auto crate = Object(21, true);
    SetVec3(*crate, "translation", NiPoint3{1.0f, 2.0f, 3.0f});
    SetFloat(*crate, "scale", 2.0f);
    SetBool(*crate, "batch", true);
    SetBool(*crate, "copy", true);
    // The global scale multiplies the object's own: 2.0 * 1.5 gives the 3.0 expected below. Both
    // system values are set before AddObject because the graphic is built inside that call.
    system.m_GlobalScale = 1.5f;
    system.m_ShadowDetail = 6;
    ASSERT_TRUE(system.AddObject(crate));
    GraphicObject* graphic = system.GetGraphicObject(21);
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->GetObjectId(), 21u);
    EXPECT_TRUE(graphic->m_CreatedByTable);
    EXPECT_TRUE(graphic->m_Batch);
    EXPECT_TRUE(graphic->m_Copy);
    EXPECT_EQ(graphic->m_ShadowSizeExponent, 6);
    EXPECT_EQ(graphic->GetPosition(), (NiPoint3{1.0f, 2.0f, 3.0f}));
    EXPECT_FLOAT_EQ(graphic->GetScale(), 3.0f);
    EXPECT_EQ(graphic->GetName(), "crate");
    ASSERT_NE(graphic->GetRoot(), nullptr);
    // The id also hangs on the root node as integer extra data under "ID". Dropping the graphic
    // has to take it off again, as checked further down.
    auto* id = NiDynamicCast(NiIntegerExtraData, graphic->GetRoot()->GetExtraData("ID"));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->GetValue(), 21);

    // Dropping keeps the id, takes the datum off the root and releases the table's reference.
    GraphicObjectPtr held = graphic;
    // The reference in held is taken before the drop. Without it the table's release would be the
    // last one, and the checks on the root and the count would read a destroyed object.
    system.DropGraphic(21);
    EXPECT_TRUE(system.HasObject(21));
    EXPECT_EQ(system.GetGraphicObject(21), nullptr);
    EXPECT_EQ(held->GetRoot()->GetExtraData("ID"), nullptr);
    EXPECT_EQ(held->GetRefCount(), 1u);

    // The registered id gets a new graphic on request.
    system.CreateObjectGraphic(crate);
    EXPECT_NE(system.GetGraphicObject(21), nullptr);
    // Since held keeps the old graphic alive, the new one cannot land at the same address, so
    // different pointers prove a new object.
    EXPECT_NE(system.GetGraphicObject(21), held);
}

TEST_F(GraphicObjectTableTest, DoorsTakeNeitherJambNorFenceFlag)
{
    struct Case
    {
        bool door, jamb, fence;
    };
    // The first two cases show that each flag gets through by itself when the object is no door;
    // the third sets both and expects neither on a door.
    const Case cases[] = {{false, true, false}, {false, false, true}, {true, true, true}};
    uint32_t id = 30;
    for (const Case& c : cases)
    {
        auto object = Object(++id, true);
        SetBool(*object, "door", c.door);
        SetBool(*object, "jamb", c.jamb);
        SetBool(*object, "fence", c.fence);
        GraphicObjectPtr graphic = system.CreateGraphicObject(object);
        ASSERT_NE(graphic, nullptr);
        EXPECT_EQ(graphic->m_Jamb, !c.door && c.jamb) << id;
        EXPECT_EQ(graphic->m_Fence, !c.door && c.fence) << id;
    }
}

TEST_F(GraphicObjectTableTest, AFailedLoadKeepsTheGraphicAndNamesTheObject)
{
    // The logs are emptied first so that the message found below can only come from this load.
    ClearLogs();
    auto missing = Object(40, true, "nothing");
    // Registration does not depend on the load: AddObject succeeds and the id keeps a graphic
    // object that merely reports it is not loaded.
    ASSERT_TRUE(system.AddObject(missing));
    GraphicObject* graphic = system.GetGraphicObject(40);
    ASSERT_NE(graphic, nullptr);
    EXPECT_FALSE(graphic->IsLoaded());
    EXPECT_NE(LogText("debug.log").find("init graphic data (nothing/props) failed"),
              std::string::npos)
        << LogText("debug.log");
}

TEST_F(GraphicObjectTableTest, RemovalUnregistersWithOrWithoutGraphic)
{
    ASSERT_TRUE(system.AddObject(Object(50, true)));
    // This id shares the bucket of 50, so removing 50 must leave it reachable.
    ASSERT_TRUE(system.AddObject(Object(50 + GraphicObjectTable::kBucketCount, true)));
    // After the drop id 50 is registered with a null graphic, and RemoveObject has to cope with
    // such an entry too.
    system.DropGraphic(50);
    system.RemoveObject(50);
    EXPECT_FALSE(system.HasObject(50));
    EXPECT_NE(system.GetGraphicObject(50 + GraphicObjectTable::kBucketCount), nullptr);
    GraphicObjectPtr held = system.GetGraphicObject(50 + GraphicObjectTable::kBucketCount);
    system.RemoveObject(50 + GraphicObjectTable::kBucketCount);
    EXPECT_EQ(system.GetObjectCount(), 0u);
    // Released, not deleted: the outside reference keeps it alive.
    EXPECT_EQ(held->GetRefCount(), 1u);
    system.RemoveObject(77); // absent: nothing happens
    EXPECT_EQ(system.GetObjectCount(), 0u);
}

TEST_F(GraphicObjectTableTest, InvalidateAllShadowsActsOnFlagOneOnly)
{
    ASSERT_TRUE(system.AddObject(Object(60, true)));
    GraphicObject* graphic = system.GetGraphicObject(60);
    ASSERT_NE(graphic, nullptr);
    graphic->RenderShadows(nullptr); // no shadow geometry: settles the flags
    // The flag must be down before the calls below; otherwise the final check could pass on
    // staleness left over from creation.
    ASSERT_FALSE(graphic->IsShadowStale());
    system.InvalidateAllShadows(2);
    EXPECT_FALSE(graphic->IsShadowStale());
    system.InvalidateAllShadows(1);
    EXPECT_TRUE(graphic->IsShadowStale());
}
} // namespace
