// Scenario "environment": ten game days of frost (-10 degrees, held by the weather's settings)
// for two animals of a warm climate. The one in the open loses its temperature satisfaction at
// once; its heat stress grows day by day, and it is warned of the risk of freezing once, days
// before the stress is at its worst, while its overall satisfaction falls. The one within the
// heat radiator's reach keeps warm and content and is never warned. A replay of the recorded
// events repeats every day's save game.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr float kFrost = -10.0f;
constexpr int64_t kInterval = 25; // the controller's settings item

float Get(const ObjectPtr& o, int32_t id)
{
    bool found = false;
    return o->FindFloatVariable(id, found);
}

class EnvironmentScenario : public aitest::ScenarioTest
{
protected:
    void SetUp() override
    {
        aitest::ScenarioTest::SetUp();
        CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
        for (const char* key : {"mintemp", "maxtemp", "minweather", "maxweather"})
            m_Saved.emplace_back(key, weather.GetSetting(key));
        weather.GetSetting("mintemp") = weather.GetSetting("maxtemp") = kFrost;
        weather.GetSetting("minweather") = weather.GetSetting("maxweather") = 0.0f;
    }
    void TearDown() override
    {
        for (const auto& [key, value] : m_Saved)
            AIWEATHERSYSTEM().GetSetting(key) = value;
        aitest::ScenarioTest::TearDown();
    }

    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        // Per day: the open animal's HEAT and SATISFACTION at the day's end.
        std::vector<float> heat, satisfaction;
        int64_t warnedAt = -1; // tick of the first freeze warning about the open animal
        float heatWhenWarned = 0.0f;
        int32_t warningsOpen = 0, warningsSheltered = 0;
        float shelteredLowestSatisfaction = 1.0f, shelteredLowestHeat = 0.0f;
        float openTemperature = 1.0f;
        bool openLow = false, shelteredLow = true;
        int32_t openCell = -1, shelteredCell = -1;
    };

    Run Days(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 60, record, replay));
        const ObjectPtr open = Object("warmanimal", 0), sheltered = Object("warmanimal", 1);
        EXPECT_TRUE(open && sheltered);
        if (!open || !sheltered)
            return run;
        EXPECT_NEAR(AIWEATHERSYSTEM().GetTemperature(), kFrost, 1e-3f);
        bool found = false;
        run.openCell = open->FindIntVariable(CELL, found);
        run.shelteredCell = sheltered->FindIntVariable(CELL, found);
        size_t seen = 0;
        const auto everyTick = [&](int64_t tick)
        {
            const auto& news = MESSAGESYSTEM().GetMessages();
            for (; seen < news.size(); ++seen)
            {
                const NewsMessage& m = news[news.size() - 1 - seen]; // newest first
                if (m.label != u"riskdieoffreeze")
                    continue;
                if (m.objectId == open->GetId())
                {
                    if (run.warningsOpen++ == 0)
                    {
                        run.warnedAt = tick;
                        run.heatWhenWarned = Get(open, HEAT);
                    }
                }
                else if (m.objectId == sheltered->GetId())
                    ++run.warningsSheltered;
            }
            if (tick <= kInterval)
                return; // until each animal's first update
            run.shelteredLowestSatisfaction =
                std::min(run.shelteredLowestSatisfaction, Get(sheltered, SATISFACTION));
            run.shelteredLowestHeat = std::min(run.shelteredLowestHeat, Get(sheltered, HEAT));
        };
        for (int32_t day = 0; day < 10; ++day)
        {
            const std::vector<uint64_t> digest = RunDays(1, everyTick);
            run.digests.insert(run.digests.end(), digest.begin(), digest.end());
            run.heat.push_back(Get(open, HEAT));
            run.satisfaction.push_back(Get(open, SATISFACTION));
        }
        run.openTemperature = Get(open, SATTEMPERATURE);
        run.openLow = open->GetBoolVariable(LOWTEMPERATURE);
        run.shelteredLow = sheltered->GetBoolVariable(LOWTEMPERATURE);
        run.finalSave = SaveBytes("final");
        return run;
    }

private:
    std::vector<std::pair<std::string, float>> m_Saved;
};

TEST_F(EnvironmentScenario, FrostChillsTheAnimalInTheOpenAndTheRadiatorKeepsTheOtherWarm)
{
    const std::string level = BuildLevel("environment");
    ASSERT_FALSE(level.empty());
    const Run recorded = Days(level, "environment.rec", "");
    ASSERT_EQ(recorded.heat.size(), 10u);
    EXPECT_GE(recorded.openCell, 0);
    EXPECT_GE(recorded.shelteredCell, 0);

    // 25 degrees below its minimum: no temperature satisfaction at all.
    EXPECT_EQ(recorded.openTemperature, 0.0f);
    EXPECT_TRUE(recorded.openLow);
    // Heat stress grows by 0.01 an update, 7 updates a day (interval 25).
    for (size_t day = 1; day < recorded.heat.size(); ++day)
    {
        EXPECT_LT(recorded.heat[day], recorded.heat[day - 1]) << day;
        EXPECT_LT(recorded.satisfaction[day], recorded.satisfaction[day - 1] + 1e-6f) << day;
    }
    EXPECT_NEAR(recorded.heat.back(), -0.7f, 0.02f);
    EXPECT_LT(recorded.satisfaction.back(), 0.7f);
    EXPECT_LT(recorded.satisfaction.back(), recorded.satisfaction.front());
    // Warned once, on crossing -0.5 in its eighth day, well before it is at the freezing end.
    EXPECT_EQ(recorded.warningsOpen, 1);
    EXPECT_GE(recorded.warnedAt, 7 * kTicksPerDay);
    EXPECT_LT(recorded.warnedAt, 8 * kTicksPerDay);
    EXPECT_LT(recorded.heatWhenWarned, -0.5f);
    EXPECT_GT(recorded.heat.back(), -1.0f);

    // The animal within the radiator's reach is neither chilled nor stressed nor warned.
    EXPECT_FALSE(recorded.shelteredLow);
    EXPECT_EQ(recorded.shelteredLowestHeat, 0.0f);
    EXPECT_EQ(recorded.shelteredLowestSatisfaction, 1.0f);
    EXPECT_EQ(recorded.warningsSheltered, 0);

    const Run replayed = Days(level, "", "environment.rec");
    EXPECT_EQ(replayed.digests, recorded.digests);
    EXPECT_EQ(replayed.finalSave, recorded.finalSave);
    EXPECT_EQ(replayed.warnedAt, recorded.warnedAt);
}
} // namespace
