// Scenario "zoo": the sample zoo the game ships (tools/levelbuild/zoo.txt over the items of
// data/init, not the test fixtures) run headless for ten game days. The level's links stand as
// the level tool wrote them: the entrance and each staff home reach the way through their
// doors. Visitors come in through the entrance's door and pay its fee, the zebras stay behind
// the enclosure's fence and eat at the hay rack and the keeper fills it, the gardener waters the plants, the garbage man picks up the
// litter and the workman mends the enclosure's fence. A replay of the recorded events gives
// the same digests and final save.
#include "game/ai/tests/ScenarioHarness.h"

#include "engine/app/NiApplication.h"
#include "game/construction/LinkedObjects.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/economy/EcoSimImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"
#include "tools/levelbuild/LevelBuilder.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kSampleZooScenarioDays = 10;
constexpr int64_t kSampleZooScenarioFee = 15; // the entrance's
// The enclosure's fence lines (x and y).
constexpr float kWest = 4000.0f, kEast = 5400.0f, kSouth = 2500.0f, kNorth = 3900.0f;
// The working animations: filling, picking up, watering, repairing.
constexpr int32_t kFill = 300, kPickUp = 301, kSampleZooScenarioWater = 305, kSampleZooScenarioRepair = 307;
const char* const kTrades[] = {"keeper", "doctor", "workman", "gardener", "garbageman"};

const std::string kData = std::string(TAMBER_SOURCE_DIR) + "/data";

float Float(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindFloatVariable(id, found);
}
uint32_t ULong(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindULongVariable(id, found);
}
int64_t Int64(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindInt64Variable(id, found);
}
int32_t Animation(const GameObject& o)
{
    bool found = false;
    return o.FindAnimCodeVariable(ANIMATION, found);
}

class SampleZooScenario : public aitest::ScenarioTest
{
protected:
    // The game reads its media below the working folder (no media root); the graphic data's
    // paths here are absolute ones into data/.
    void SetUp() override
    {
        NiApplication::SetMediaRoot("");
        ScenarioTest::SetUp();
    }

    void TearDown() override
    {
        ScenarioTest::TearDown();
        NiApplication::SetMediaRoot("./../../Data/");
        // The other behaviour tests read the fixtures' definitions.
        DATA() = ObjectDefinitionStore(std::string(TAMBER_AI_TEST_DIR) + "/fixtures");
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
    }

    // Writes the shipped zoo's level over data/ into the work folder (the definitions stay
    // those of data/ for the run).
    std::string BuildZoo()
    {
        std::ifstream in(std::string(TAMBER_SOURCE_DIR) + "/tools/levelbuild/zoo.txt",
                         std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        levelbuild::LevelSource source;
        std::string error;
        EXPECT_TRUE(levelbuild::ParseSource(text, source, error)) << error;
        const std::string file = (std::filesystem::current_path() / "zoo.krv").string();
        const bool built = levelbuild::Build(source, kData, file, true, error);
        EXPECT_TRUE(built) << error;
        return built ? file : std::string();
    }

    std::vector<ObjectPtr> All(const std::string& item) const
    {
        std::vector<ObjectPtr> found;
        for (size_t i = 0; const ObjectPtr o = Object(item, i); ++i)
            found.push_back(o);
        return found;
    }

    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        int32_t visitors = 0, wrongArrivals = 0; // arrivals; of them not charged the fee
        std::set<uint32_t> outside;              // visitors seen out of the entrance
        int64_t entryMoney = 0, entranceIncome = 0;
        std::map<std::string, int32_t> employed; // staff members created, by trade
        std::set<std::string> outdoors;          // trades seen out of their homes
        float mostEaten = 0.0f;                  // the rack's most decay seen
        int32_t refills = 0, waterings = 0, repairs = 0;
        std::set<uint32_t> litter, pickedUp;
        std::deque<std::string> boxes; // shown since the level was made
        int32_t zebras = 0;
        std::set<uint32_t> zebrasOut; // seen beyond the enclosure's fence lines
    };

    Run Play(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 77, record, replay));
        const ObjectPtr entrance = Object("entrance"), rack = Object("feeder");
        const std::vector<ObjectPtr> homes = [&]
        {
            std::vector<ObjectPtr> h;
            for (const char* trade : kTrades)
                for (const ObjectPtr& home : All(trade))
                    if (home->GetFolder() == "staffhome")
                        h.push_back(home);
            return h;
        }();
        const std::vector<ObjectPtr> fences = All("fence_f");
        const std::vector<ObjectPtr> zebras = All("zebra");
        run.zebras = static_cast<int32_t>(zebras.size());
        std::vector<ObjectPtr> plants = All("tulip");
        for (const ObjectPtr& rose : All("rose"))
            plants.push_back(rose);
        EXPECT_TRUE(entrance && rack);
        EXPECT_EQ(homes.size(), 5u);
        if (!entrance || !rack || homes.size() != 5)
            return run;
        for (const ObjectPtr& l : All("litter"))
            run.litter.insert(l->GetId());

        const auto groundOf = [](const ObjectPtr& plant) -> const GroundCell*
        {
            bool found = false;
            const int32_t cell = plant->FindIntVariable(CELL, found);
            const std::vector<GroundCell>& cells = WORLD().m_GroundGrid.GetCells();
            return found && cell >= 0 && static_cast<size_t>(cell) < cells.size()
                       ? &cells[static_cast<size_t>(cell)]
                       : nullptr;
        };
        std::map<std::string, ObjectPtr> staff;
        std::map<std::string, std::pair<int32_t, uint32_t>> lastWork; // animation, partner
        std::map<uint32_t, float> last;                               // job values
        std::set<uint32_t> present, litterLeft = run.litter;
        bool found = false;
        const auto value = [&](const ObjectPtr& o, float now)
        {
            auto [at, added] = last.emplace(o->GetId(), now);
            const float before = at->second;
            at->second = now;
            return added ? now : before;
        };
        // Whether the trade's member worked with the animation at the object this tick or the
        // last (a job's last step ends its animation).
        const auto workedAt = [&](const char* trade, int32_t animation, uint32_t id)
        {
            const auto s = staff.find(trade);
            if (s != staff.end() && Animation(*s->second) == animation &&
                ULong(*s->second, INTERACTORID) == id)
                return true;
            const auto w = lastWork.find(trade);
            return w != lastWork.end() && w->second == std::make_pair(animation, id);
        };

        const auto watch = [&](int64_t)
        {
            for (const ObjectPtr& home : homes)
            {
                const ObjectPtr s =
                    GAMEOBJECTMANAGER().FindObject(LinkedObjects::FindFirst(home, STAFF, 0));
                if (s && staff[home->GetName()] != s)
                {
                    staff[home->GetName()] = s;
                    ++run.employed[home->GetName()];
                    PutOnMesh(s, true);
                }
            }
            for (const auto& [trade, s] : staff)
                if (s && !s->GetBoolVariable(INDOOR))
                    run.outdoors.insert(trade);
            for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
            {
                if (!object || !object->GetBoolVariable(VISITOR) || !present.insert(id).second)
                {
                    if (object && object->GetBoolVariable(VISITOR) &&
                        !object->GetBoolVariable(INDOOR))
                        run.outside.insert(id);
                    continue;
                }
                // Checked in the tick it came: the entrance has just let it in and charged it.
                ++run.visitors;
                if (Int64(*object, MONEY) != Int64(*object, MAXMONEY) - kSampleZooScenarioFee ||
                    LinkedObjects::GetAtById(id, 0) != entrance->GetId())
                    ++run.wrongArrivals;
                PutOnMesh(object, true);
            }

            for (const ObjectPtr& zebra : zebras)
            {
                const NiPoint3 at = zebra->FindVec3Variable(TRANSLATION, found);
                if (at.x <= kWest || at.x >= kEast || at.y <= kSouth || at.y >= kNorth)
                    run.zebrasOut.insert(zebra->GetId());
            }
            const float decay = Float(*rack, DECAY);
            run.mostEaten = std::max(run.mostEaten, decay);
            if (decay < value(rack, decay) && workedAt("keeper", kFill, rack->GetId()))
                ++run.refills;
            for (const ObjectPtr& plant : plants)
                if (const GroundCell* ground = groundOf(plant))
                    if (ground->irrigation > value(plant, ground->irrigation) &&
                        workedAt("gardener", kSampleZooScenarioWater, plant->GetId()))
                        ++run.waterings;
            for (const ObjectPtr& fence : fences)
            {
                const float d = Float(*fence, DECAY);
                if (d < value(fence, d) && workedAt("workman", kSampleZooScenarioRepair, fence->GetId()))
                    ++run.repairs;
            }
            for (auto l = litterLeft.begin(); l != litterLeft.end();)
            {
                if (GAMEOBJECTMANAGER().HasObject(*l))
                {
                    ++l;
                    continue;
                }
                if (workedAt("garbageman", kPickUp, *l))
                    run.pickedUp.insert(*l);
                l = litterLeft.erase(l);
            }
            for (const auto& [trade, s] : staff)
                lastWork[trade] = {Animation(*s), ULong(*s, INTERACTORID)};
        };
        const int64_t entryMoney = ECOSIM().GetAccount(EcoSimImpl::EntryMoney);
        run.digests = RunDays(kSampleZooScenarioDays, watch);
        run.entryMoney = ECOSIM().GetAccount(EcoSimImpl::EntryMoney) - entryMoney;
        run.entranceIncome = entrance->FindLongVariable(INCOME, found);
        run.finalSave = SaveBytes("final");
        run.boxes = platform::ShownMessageBoxes();
        return run;
    }
};

TEST_F(SampleZooScenario, TheShippedZooRunsTenDaysWithVisitorsAnimalsAndStaffAndReplaysTheSame)
{
    platform::ClearShownMessageBoxes();
    const std::string level = BuildZoo();
    ASSERT_FALSE(level.empty());
    const Run run = Play(level, "zoo.rec", "");
    ASSERT_EQ(run.digests.size(), static_cast<size_t>(kSampleZooScenarioDays));
    // The items make the level, it loads and runs without a message box. (The harness has no
    // animation library, so the cards' models are not loaded here: those boxes are left out.)
    std::set<std::string> boxes;
    for (const std::string& box : run.boxes)
        if (box.find("graphic data") == std::string::npos)
            boxes.insert(box);
    EXPECT_TRUE(boxes.empty()) << *boxes.begin();

    // Visitors come in through the entrance, each paying the fee, and walk out into the zoo.
    EXPECT_GT(run.visitors, 10);
    EXPECT_EQ(run.wrongArrivals, 0);
    EXPECT_GT(run.outside.size(), 0u);
    EXPECT_EQ(run.entryMoney, kSampleZooScenarioFee * run.visitors);
    EXPECT_EQ(run.entranceIncome, kSampleZooScenarioFee * run.visitors);

    // Every home employs its member once, who steps out to work.
    for (const char* trade : kTrades)
    {
        SCOPED_TRACE(trade);
        EXPECT_EQ(run.employed.count(trade) ? run.employed.at(trade) : 0, 1);
        EXPECT_EQ(run.outdoors.count(trade), 1u);
    }
    // The six zebras stay in their enclosure; they empty the hay rack enough for the keeper to
    // fill it again.
    EXPECT_EQ(run.zebras, 6);
    EXPECT_TRUE(run.zebrasOut.empty());
    EXPECT_GE(run.mostEaten, 0.2f);
    EXPECT_GT(run.refills, 0);
    // The gardener waters the plants, the workman mends the fence, the garbage man picks up all
    // the litter.
    EXPECT_GT(run.waterings, 0);
    EXPECT_GT(run.repairs, 0);
    EXPECT_EQ(run.pickedUp, run.litter);
    EXPECT_EQ(run.litter.size(), 4u);

    const Run replayed = Play(level, "", "zoo.rec");
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_TRUE(replayed.finalSave == run.finalSave);
    EXPECT_FALSE(run.finalSave.empty());
}

// A player loads a second level (here the same one) in the same process: nothing the first
// load left behind may change how it plays.
TEST_F(SampleZooScenario, TheZooLoadedASecondTimePlaysItsFirstDayAsTheFirstLoadDid)
{
    const std::string level = BuildZoo();
    ASSERT_FALSE(level.empty());
    std::vector<uint64_t> days[2];
    for (std::vector<uint64_t>& day : days)
    {
        ASSERT_TRUE(Start(level, 77, "", ""));
        day = RunDays(1, nullptr);
    }
    ASSERT_EQ(days[0].size(), 1u);
    EXPECT_EQ(days[1], days[0]);
}
} // namespace
