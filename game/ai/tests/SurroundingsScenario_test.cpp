// Scenario "surroundings": ten game days under a mild, dry sky held fixed. The rose on bare rock
// dries out and withers until its cell is watered on the sixth day, then recovers; the visitor,
// 25 days into its visit, rates the zebras by half once it has been in the zoo for 30 days; the
// fence wears out in four days, reports "decayed" once and sags between its posts. A replay of
// the recorded events repeats every day's save game and the final one.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

class SurroundingsScenario : public aitest::ScenarioTest
{
protected:
    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        // Per day, at its end.
        std::vector<float> roseDecay, roseIrrigation, animalWorld, visitorSatisfaction;
        std::vector<int32_t> roseCondition;
        float roseDecayPeak = 0.0f;
        size_t decayedNews = 0;
        float fenceDecay = 0.0f;
        float fenceEndDrop = 0.0f;
        size_t historyLength = 0;
        bool linked = false;
    };

    static float Float(const GameObject& object, int32_t id)
    {
        bool found = false;
        return object.FindFloatVariable(id, found);
    }

    // The simulated weather held at 15 degrees without rain: the settings fixed and the values
    // moved to them at once.
    static void FixWeather()
    {
        CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
        weather.GetSetting("mintemp") = weather.GetSetting("maxtemp") = 15.0f;
        weather.GetSetting("minweather") = weather.GetSetting("maxweather") = 0.0f;
        GLOBALDATE().SetTicksPerDay(1);
        for (int i = 0; i < 100 && weather.GetTemperature() != 15.0f; ++i)
            weather.UpdateTemperature(EventData{});
        weather.UpdateWeather(EventData{});
        GLOBALDATE().SetTicksPerDay(kTicksPerDay);
    }

    Run Days(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 60, record, replay));
        AIWEATHERSYSTEM().Start();
        FixWeather();
        const ObjectPtr rose = Object("rose"), guest = Object("guest"), segment = Object("wood_f"),
                        west = Object("wood_j", 0), east = Object("wood_j", 1);
        EXPECT_TRUE(rose && guest && segment && west && east);
        if (!rose || !guest || !segment || !west || !east)
            return run;
        LinkedObjects::LinkBothById(segment->GetId(), west->GetId());
        LinkedObjects::LinkBothById(segment->GetId(), east->GetId());
        bool found = false;
        const std::vector<uint32_t>& posts = segment->FindIdListVariable(LINKEDOBJECTS, found);
        run.linked = posts.size() == 2 && posts[0] == west->GetId() && posts[1] == east->GetId();
        // The visitor came 25 days ago.
        *guest->FindInt64Variable(CREATIONTIME) = AISYSTEM().GetTickCount() - 25 * kTicksPerDay;
        const int32_t roseCell = rose->FindIntVariable(CELL, found);
        std::vector<GroundCell>& ground = WORLD().m_GroundGrid.GetCells();
        const auto daily = [&]
        {
            run.roseDecay.push_back(Float(*rose, DECAY));
            run.roseIrrigation.push_back(Float(*rose, SATIRRIGATION));
            run.roseCondition.push_back(rose->GetConditionCode());
            run.animalWorld.push_back(Float(*guest, ANIMALWORLD));
            run.visitorSatisfaction.push_back(Float(*guest, SATISFACTION));
        };
        run.digests = RunDays(10,
                              [&](int64_t tick)
                              {
                                  // The gardener waters the rose's cell at the start of day 6.
                                  if (tick == 5 * kTicksPerDay && roseCell >= 0)
                                      ground[static_cast<size_t>(roseCell)].irrigation = 1.0f;
                                  run.roseDecayPeak =
                                      std::max(run.roseDecayPeak, Float(*rose, DECAY));
                                  if (tick % kTicksPerDay == 0)
                                      daily();
                              });
        for (const NewsMessage& message : MESSAGESYSTEM().GetMessages())
            run.decayedNews += message.label == u"decayed" && message.objectId == segment->GetId();
        run.fenceDecay = Float(*segment, DECAY);
        run.fenceEndDrop = west->FindVec3Variable(TRANSLATION, found).z -
                           segment->FindVec3Variable(BACKTRANSLATION, found).z;
        run.historyLength = guest->FindFloatVectorVariable(LISTSATISFACTION, found).size();
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(SurroundingsScenario, PlantsWitherAndRecoverVisitorsTireAndFencesDecayAndTheReplayRepeats)
{
    const std::string level = BuildLevel("surroundings");
    ASSERT_FALSE(level.empty());
    const Run recorded = Days(level, "surroundings.rec", "");
    ASSERT_EQ(recorded.roseDecay.size(), 10u);
    EXPECT_TRUE(recorded.linked);

    // The rose on dry rock: unirrigated, flagged and withering until watered on day 6, then
    // recovering fully.
    EXPECT_EQ(recorded.roseIrrigation[2], 0.0f);
    EXPECT_EQ(recorded.roseCondition[2], 2);
    EXPECT_GT(recorded.roseDecay[4], recorded.roseDecay[1]);
    EXPECT_GT(recorded.roseDecayPeak, 0.6f);
    EXPECT_EQ(recorded.roseIrrigation[9], 1.0f);
    EXPECT_EQ(recorded.roseDecay[9], 0.0f);
    EXPECT_EQ(recorded.roseCondition[9], 0);

    // The visitor: two zebras of 0.4 rated 0.8 until its 30th day (day 5 here), then 0.4, and
    // its satisfaction falls with it.
    EXPECT_FLOAT_EQ(recorded.animalWorld[2], 0.8f);
    EXPECT_FLOAT_EQ(recorded.animalWorld[8], 0.4f);
    EXPECT_LT(recorded.visitorSatisfaction[8], recorded.visitorSatisfaction[2]);
    EXPECT_EQ(recorded.historyLength, 10u * kTicksPerDay / 25u);

    // The fence: worn out, reported once, sagging two heights below its posts.
    EXPECT_EQ(recorded.fenceDecay, 1.0f);
    EXPECT_EQ(recorded.decayedNews, 1u);
    EXPECT_NEAR(recorded.fenceEndDrop, 100.0f, 0.01f);

    const Run replayed = Days(level, "", "surroundings.rec");
    EXPECT_EQ(replayed.digests, recorded.digests);
    EXPECT_TRUE(replayed.finalSave == recorded.finalSave);
    EXPECT_FALSE(recorded.finalSave.empty());
}
} // namespace
