/*
 * Checks the links between objects and the choice of ground cells for a rectangle. Links are ids
 * in an object's LINKEDOBJECTS variable, so the tests link by pointer or by id and then compare
 * the lists, order included. A global environment prepares a temporary working folder and the
 * definition store before the tests run. The manager and the world are shared by the whole
 * process: the link tests empty the manager afterwards, and the ground test initializes the world
 * itself.
 */
#include "game/construction/GroundArea.h"
#include "game/construction/LinkedObjects.h"
#include "game/graphics/GraphicDataImpl.h"

#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "platform/win32/MessageBox.h"

#include <fstream>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tamber_construction_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        fs::create_directories(fs::path(folder) / "Logging");
        // Must come before the cast folder is set up below, which takes the current path.
        fs::current_path(folder);
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        shell::RegisterVariantNames();
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
        // The world's fixture store: its settings items and surfaces.
        DATA() =
            ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/world/tests/fixtures");
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
        gametest::UseGroundCastFolder(std::filesystem::current_path());
    }
    void TearDown() override
    {
        std::error_code ec;
        // Leaves the folder before deleting it. The error_code overloads keep a failed clean-up
        // from throwing.
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(folder, ec);
    }
    std::string folder;
};

// Initializing this constant registers the environment before main runs the tests. GoogleTest
// takes ownership of the pointer, so it is never deleted here.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);

using ObjectPtr = std::shared_ptr<GameObject>;

class LinkedObjectsTest : public ::testing::Test
{
protected:
    void TearDown() override { GAMEOBJECTMANAGER().DestroyAllObjects(); }

    // An empty object in the manager with the boolean flag set.
    ObjectPtr Make(const char* flag)
    {
        auto object = std::make_shared<GameObject>();
        object->SetId(GameObjectManager::NewId());
        // A null flag gives an object that no search by flag will find.
        if (flag)
            object->AddBoolVariable(flag, true);
        EXPECT_TRUE(GAMEOBJECTMANAGER().AddObject(object));
        return object;
    }
    static std::vector<uint32_t> List(const ObjectPtr& o)
    {
        bool found = false;
        return o->FindIdListVariable(LINKEDOBJECTS, found);
    }
};
} // namespace

TEST_F(LinkedObjectsTest, LinksAreCreatedOnceAndSearchedByFlag)
{
    const ObjectPtr post = Make(nullptr), gate = Make("gate"), a = Make("fence"), b = Make("fence");
    EXPECT_EQ(LinkedObjects::Size(post), 0);
    // Asking for the size must not create the list variable as a side effect.
    EXPECT_FALSE(post->HasVariable(LINKEDOBJECTS));
    LinkedObjects::ForEach(post, gate);
    LinkedObjects::LinkBothById(post->GetId(), a->GetId());
    LinkedObjects::LinkBothById(post->GetId(), a->GetId()); // once only
    LinkedObjects::AddLink(post, b);
    LinkedObjects::Link(b->GetId(), post->GetId());
    // Neither id 0 nor an unknown id may leave an entry in post's list, which is compared below.
    LinkedObjects::Link(0, post->GetId());
    LinkedObjects::Link(post->GetId(), 0);
    LinkedObjects::Link(999999, post->GetId());
    EXPECT_EQ(List(post), (std::vector<uint32_t>{gate->GetId(), a->GetId(), b->GetId()}));
    EXPECT_EQ(List(a), (std::vector<uint32_t>{post->GetId()}));
    EXPECT_EQ(LinkedObjects::SizeById(post->GetId()), 3);
    EXPECT_EQ(LinkedObjects::GetAt(post, 2), b->GetId());
    // An index past the end or below zero gives id 0 instead of an error.
    EXPECT_EQ(LinkedObjects::GetAt(post, 3), 0u);
    EXPECT_EQ(LinkedObjects::GetAt(post, -1), 0u);
    EXPECT_EQ(LinkedObjects::GetAtById(post->GetId(), 0), gate->GetId());
    EXPECT_EQ(LinkedObjects::FindFirst(post, FENCE, 0), a->GetId());
    // The last argument counts matches to skip, not list positions: the gate at index 0 doesn't
    // count, so 1 gives the second fence.
    EXPECT_EQ(LinkedObjects::FindFirst(post, FENCE, 1), b->GetId());
    EXPECT_EQ(LinkedObjects::FindFirst(post, FENCE, 2), 0u);
    EXPECT_EQ(LinkedObjects::FindFirstById(post->GetId(), GATE, 0), gate->GetId());
    EXPECT_EQ(LinkedObjects::Count(post, FENCE), 2);
    EXPECT_EQ(LinkedObjects::Count(nullptr, FENCE), 0);
    // A destroyed partner is passed over.
    GAMEOBJECTMANAGER().DestroyObject(a->GetId());
    EXPECT_EQ(LinkedObjects::FindFirst(post, FENCE, 0), b->GetId());
    EXPECT_EQ(LinkedObjects::Count(post, FENCE), 1);
    // Size counts stored ids, including that of the destroyed fence; Count and FindFirst above
    // look at the objects behind them.
    EXPECT_EQ(LinkedObjects::Size(post), 3);
    // Linked to itself both ways: one entry.
    const ObjectPtr self = Make(nullptr);
    LinkedObjects::ForEach(self, self);
    EXPECT_EQ(List(self), (std::vector<uint32_t>{self->GetId()}));
}

TEST_F(LinkedObjectsTest, PartnersForgetAnObjectAndLinksMoveToAnother)
{
    const ObjectPtr a = Make(nullptr), b = Make(nullptr), p = Make("fence"), q = Make("fence");
    LinkedObjects::ForEach(a, p);
    LinkedObjects::ForEach(a, q);
    // p lists a twice (a one-way extra entry): only one goes.
    p->FindIdListVariable(LINKEDOBJECTS)->push_back(a->GetId());
    LinkedObjects::RemoveFromPartners(a);
    EXPECT_EQ(List(p), (std::vector<uint32_t>{a->GetId()}));
    EXPECT_TRUE(List(q).empty());
    // Only the partners' lists change; a still names p and q.
    EXPECT_EQ(List(a).size(), 2u);

    // a already lists q, so only q's missing entry comes back. After the next line q lists a and
    // b, and b lists q.
    LinkedObjects::ForEach(a, q);
    LinkedObjects::ForEach(b, q);
    LinkedObjects::TransferLinksById(a->GetId(), b->GetId());
    EXPECT_TRUE(List(a).empty());
    EXPECT_TRUE(a->HasVariable(LINKEDOBJECTS));
    // b had q already and gains only p.
    EXPECT_EQ(List(b), (std::vector<uint32_t>{q->GetId(), p->GetId()}));
    EXPECT_EQ(List(p), (std::vector<uint32_t>{b->GetId()}));
    // In the partner's list a's id is replaced by b's without a check for duplicates, so q names b
    // twice.
    EXPECT_EQ(List(q), (std::vector<uint32_t>{b->GetId(), b->GetId()}));
    LinkedObjects::TransferLinksById(a->GetId(), 999999);
    LinkedObjects::TransferLinks(nullptr, b);
    EXPECT_EQ(List(b).size(), 2u);
}

TEST(GroundAreaTest, CellsOfARectangleInsideTheGrid)
{
    World& world = WORLD();
    ASSERT_TRUE(world.Initialize(1, 9, 200.0f)); // 9 x 9 cells, 1600 units
    std::vector<int32_t> cells;
    // Around (200, 200) reaching 150 units: columns and rows 0 to 2 (the corners round to the
    // nearest lattice point).
    EXPECT_TRUE(GroundArea::CollectCellsInRect(cells, 200.0f, 200.0f, 150.0f, 150.0f));
    EXPECT_EQ(cells, (std::vector<int32_t>{0, 1, 2, 9, 10, 11, 18, 19, 20}));
    // Partly outside: only the cells inside, row by row.
    cells.clear();
    // Columns 7 to 9 and rows -1 to 1 are covered, but the grid ends at column 8 and starts at row
    // 0. Cell indices are column + row * 9, hence 7, 8, 16 and 17.
    EXPECT_TRUE(GroundArea::CollectCellsInRect(cells, 1600.0f, 0.0f, 200.0f, 150.0f));
    EXPECT_EQ(cells, (std::vector<int32_t>{7, 8, 16, 17}));
    // Twice: appended twice.
    EXPECT_TRUE(GroundArea::CollectCellsInRect(cells, 1600.0f, 0.0f, 200.0f, 150.0f));
    EXPECT_EQ(cells.size(), 8u);
    // Entirely outside.
    std::vector<int32_t> none;
    EXPECT_FALSE(GroundArea::CollectCellsInRect(none, -5000.0f, -5000.0f, 100.0f, 100.0f));
    EXPECT_TRUE(none.empty());
    // The cell of a point in whole units.
    EXPECT_EQ(world.GetCellIndexOfGridPos(0, 0), 0);
    // Rounds to the nearest point: 210 gives column 1 and 390 gives row 2, where cutting off would
    // give row 1.
    EXPECT_EQ(world.GetCellIndexOfGridPos(210, 390), 1 + 2 * 9);
    EXPECT_EQ(world.GetCellIndexOfGridPos(-200, 0), -1);
    // 1800 / 200 is column 9, one past the last, so there is no cell rather than a wrap into the
    // next row.
    EXPECT_EQ(world.GetCellIndexOfGridPos(1800, 0), -1);
}
