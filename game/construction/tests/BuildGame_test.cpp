// A scripted game: fences, a building with doors, plants and animals are bought, some are sold,
// and sales are undone and redone. The accounts, the statistics' totals, the links and the cell
// partition end consistent, and a save and load of the result gives the same objects.
#include "game/construction/tests/BuildTestSupport.h"
#include "game/data/Conversions.h"
#include "game/world/LoadSaveImpl.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>

namespace
{
using buildtest::BuildFixture;
using buildtest::Find;
using buildtest::ObjectPtr;

class BuildGameTest : public BuildFixture
{
protected:
    void TearDown() override
    {
        BuildFixture::TearDown();
        if (!m_Folder.empty())
        {
            std::error_code ec;
            std::filesystem::remove_all(m_Folder, ec);
        }
    }

    static uint32_t Buy(const char* folder, const char* item, float x, float y)
    {
        BuildSystemImpl& build = BUILDSYSTEM();
        build.SelectFolder(folder);
        GRAPHICSYSTEM().m_MouseGroundPoint = {true, x, y, 0.0f};
        EXPECT_TRUE(build.SelectTool(item, 0.0f, 0)) << item;
        const uint32_t id = build.PreviewObject();
        EXPECT_TRUE(build.CommitPlacement()) << item;
        EXPECT_TRUE(build.EndBuild());
        return id;
    }
    // A fence piece the way the line tool commits one: checked, booked by length, finished.
    static ObjectPtr BuyPiece(const char* item, float x, float y)
    {
        BuildSystemImpl& build = BUILDSYSTEM();
        UNDOSYSTEM().BeginStep();
        const ObjectPtr piece = Find(build.CreateObject(item, "fence", x, y, 0, 0, 0, true, false));
        EXPECT_TRUE(piece);
        const float factor = BuildSystemImpl::PriceFactor(*piece);
        EXPECT_TRUE(build.CanAffordObject(piece, factor));
        build.BookObjectPrice(piece, factor, true, false);
        EXPECT_TRUE(build.FinishPlacement(piece->GetId(), false));
        UNDOSYSTEM().Commit();
        return piece;
    }
    static void Sell(uint32_t id)
    {
        FOCUSSYSTEM().SetFocus(Find(id), true);
        BUILDSYSTEM().DeleteSelection();
        EXPECT_FALSE(Find(id));
    }

    std::string m_Folder;
};

TEST_F(BuildGameTest, ScriptedGameEndsConsistentAndSurvivesASaveGame)
{
    const int64_t start = Balance();
    const ObjectPtr a = BuyPiece("fence", 1000.0f, 1000.0f);
    const ObjectPtr jamb = BuyPiece("jamb", 1200.0f, 1000.0f);
    const ObjectPtr b = BuyPiece("fence", 1400.0f, 1000.0f);
    LinkedObjects::ForEach(a, jamb);
    LinkedObjects::ForEach(b, jamb);
    const uint32_t stable = Buy("buildings", "stable", 2000.0f, 2000.0f);
    const uint32_t tree = Buy("plants", "tree", 600.0f, 2400.0f);
    Buy("plants", "tree", 900.0f, 2400.0f);
    Buy("plants", "bush", 1200.0f, 2400.0f);
    const uint32_t zebra = Buy("animal", "zebra", 2600.0f, 600.0f);
    Buy("animal", "zebra", 2800.0f, 600.0f);
    // Fences 4 x 100 each, the jamb 10, the stable 1000 (its doors are free), plants 120 and
    // the animals 4000.
    EXPECT_EQ(Balance(), start - 5930);
    EXPECT_EQ(LinkedObjects::Count(Find(stable), DOOR), 2);

    const int32_t zebraValue = GetSellValue(Find(zebra));
    Sell(tree);
    Sell(zebra);
    Sell(b->GetId());
    EXPECT_TRUE(Find(jamb->GetId())); // still linked to the first fence
    EXPECT_EQ(Balance(), start - 5930 + 25 + zebraValue + 200);

    ASSERT_TRUE(BUILDSYSTEM().Undo()); // the fence comes back
    ASSERT_TRUE(BUILDSYSTEM().Undo()); // the zebra comes back
    ASSERT_TRUE(BUILDSYSTEM().Redo()); // and is sold again
    EXPECT_TRUE(Find(b->GetId()));
    EXPECT_FALSE(Find(zebra));
    EXPECT_FALSE(Find(tree));

    // Accounts.
    const EcoSimImpl& economy = ECOSIM();
    EXPECT_EQ(Balance(), start - 5930 + 25 + zebraValue);
    EXPECT_EQ(Balance() - start,
              economy.GetBackRefundingAccount() - economy.GetBuildCostsAccount() +
                  economy.GetAnimalSellAccount() - economy.GetAnimalCostsAccount());
    // Totals count what entered the zoo: a sale keeps its count; the zebra brought back by the
    // undo counted once more and its sale done again took that back.
    const StatisticImpl& statistic = STATISTIC();
    EXPECT_EQ(statistic.GetTotalPlants(), 3);
    EXPECT_EQ(statistic.GetTotalAnimals(), 2);
    EXPECT_EQ(statistic.GetTotalBuildingsAndDevices(), 1);
    // Links name live objects and name each other back; the partition holds every obstacle and
    // actor standing on the map, and nothing that is gone.
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    const CCellPartitionSystemImpl& partition = CELLPARTITIONSYSTEM();
    for (const auto& [id, object] : manager.GetObjects())
    {
        bool found = false;
        for (uint32_t linked : object->FindIdListVariable(LINKEDOBJECTS, found))
        {
            const ObjectPtr other = Find(linked);
            ASSERT_TRUE(other) << id << " -> " << linked;
            const auto& back = other->FindIdListVariable(LINKEDOBJECTS, found);
            EXPECT_NE(std::find(back.begin(), back.end(), id), back.end()) << id;
        }
        if (object->GetBoolVariable(OBSTACLE) || object->GetBoolVariable(ACTOR))
        {
            EXPECT_TRUE(partition.HasObject(id) ||
                        partition.HasOccupant(object->FindIntVariable(CELL, found), id))
                << object->GetName();
        }
    }
    EXPECT_FALSE(partition.HasObject(tree));
    EXPECT_EQ(LinkedObjects::Count(jamb, FENCE), 2);

    // Save and load.
    std::map<uint32_t, std::pair<std::string, std::string>> before;
    for (const auto& [id, object] : manager.GetObjects())
        before[id] = {object->GetName(), object->GetFolder()};
    std::string pattern = (std::filesystem::temp_directory_path() / "tamber_build_XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    m_Folder = pattern;
    LoadSaveImpl& saveGame = XMLDOCUMENT();
    saveGame.SetCompression(false);
    ASSERT_TRUE(saveGame.Save(u"build.sav", NarrowToWide(m_Folder)));
    manager.DestroyAllObjects();
    ASSERT_TRUE(saveGame.Load(u"build.sav", NarrowToWide(m_Folder)));
    std::map<uint32_t, std::pair<std::string, std::string>> after;
    for (const auto& [id, object] : manager.GetObjects())
        after[id] = {object->GetName(), object->GetFolder()};
    EXPECT_EQ(after, before);
    const ObjectPtr loadedJamb = Find(jamb->GetId());
    ASSERT_TRUE(loadedJamb);
    EXPECT_EQ(LinkedObjects::Count(loadedJamb, FENCE), 2);
}
} // namespace
