// Scenario "needs": the behaviours are scripted (animations and interactors set at fixed ticks,
// and a machine that says which places suit resting). Over five game days every need falls at
// its own rate while it is not served and rises while it is; the feeder's fruit is eaten (its
// DECAY grows); the grazed lawn cells turn bare; the thirsty animal gets one news message per
// crossing of the risk level; the resting animal's place is remembered, kept while it suits and
// forgotten when it no longer does; the egg hatches with a birth and a message and the young
// one grows by its life counter. A replay of the recorded events repeats every day's save game.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimalAgeController.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/NeedActionInterface.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kNeedScenarioStand = 110, kEatForage = 170, kEatFruit = 172, kNeedScenarioRest = 202, kDrink = 204;
constexpr uint32_t kLawnInteractor = static_cast<uint32_t>(-7);
constexpr int32_t kBare = 9;
constexpr int64_t kEatStart = 10, kEatEnd = 400, kGrazeStart = 10, kGrazeEnd = 100,
                  kRestStart = 100, kRestEnd = 300, kRestMove = 350, kRestClosed = 500;

// The resting animals' machine: a place suits resting inside the rest area while it is open.
class RestMachine : public AIController, public NeedActionInterface
{
public:
    AnimCode GetObjectAction(const ObjectPtr&, const ObjectPtr&, NeedCode, float&) override
    {
        return ANIM_NONE;
    }
    AnimCode GetPlaceAction(const ObjectPtr&, const cPosition& p, NeedCode need,
                            float& score) override
    {
        if (!open || need != 10 || p.cell == -1 || p.x < 1000 || p.x > 1400 || p.y < 2000 ||
            p.y > 2400)
            return ANIM_NONE;
        score = 1.0f;
        return AnimCode(kNeedScenarioRest);
    }
    bool IsInReach(const ObjectPtr&, const cPosition&) override { return true; }

    bool open = true;
};

float Sat(const GameObject& o, int32_t need)
{
    bool found = false;
    return o.FindFloatVariable(NeedTables::GetSatisfactionVariable(need), found);
}

class NeedScenario : public aitest::ScenarioTest
{
protected:
    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        int32_t falls = 0, rises = 0;
        std::vector<std::string> faults; // the first few unexpected need values
        float feederDecay = 0.0f;
        int32_t bareCells = 0;
        int32_t thirstCrossings = 0;
        std::map<std::u16string, int32_t> news;
        int32_t eggMorphAtStart = -1;
        int64_t hatchTick = -1;
        int32_t morphAfterHatch = -1;
        int32_t births = 0;
        float youngScaleBefore = 0.0f, youngScaleAfter = 0.0f;
        bool hatchedScaleFollowsLife = true;
        cPosition restStored, restKept, restForgotten;
    };

    void Play(const ObjectPtr& o, int32_t anim, uint32_t interactor)
    {
        *o->FindAnimCodeVariable(ANIMATION) = AnimCode(anim);
        *o->FindULongVariable(INTERACTORID) = interactor;
    }

    Run Days(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 59, record, replay));
        NiPointer<RestMachine> machine = new RestMachine;
        AISYSTEM().RegisterController("animalai", machine);
        const ObjectPtr feeder = Object("feeder"), eater = Object("grazer", 0),
                        grazer = Object("grazer", 1), rester = Object("grazer", 2),
                        drinker = Object("drinker"), egg = Object("chick", 0),
                        young = Object("chick", 1);
        EXPECT_TRUE(feeder && eater && grazer && rester && drinker && egg && young);
        if (!feeder || !eater || !grazer || !rester || !drinker || !egg || !young)
            return run;
        bool found = false;
        run.eggMorphAtStart = egg->FindMorphStateVariable(MORPHSTATE, found);
        run.youngScaleBefore = *young->FindFloatVariable(MORPHSCALE);
        const std::vector<ObjectPtr> actors = {eater, grazer, rester, drinker, egg, young};
        CollisionSystemImpl& collision = COLLISIONSYSTEM();
        const auto lawnCell = [](int32_t k) { return cPosition{(3 + k % 3) * 200, (3 + k / 3) * 200, 0}; };

        // The satisfactions after the last frame, for the next one's comparison.
        std::map<std::pair<uint32_t, int32_t>, float> before;
        const auto remember = [&]()
        {
            for (const ObjectPtr& a : actors)
                for (NeedCode need : a->FindNeedListVariable(NEEDLIST, found))
                    before[{a->GetId(), need}] = Sat(*a, need);
        };
        const auto fault = [&](const std::string& text)
        {
            if (run.faults.size() < 5)
                run.faults.push_back(text);
        };
        int64_t lastTick = AISYSTEM().GetTickCount();
        std::map<uint32_t, bool> wasEgg;
        for (const ObjectPtr& a : actors)
            wasEgg[a->GetId()] = AnimalAgeController::IsWithinHatchDuration(a);
        remember();

        run.digests = RunDays(
            5,
            [&](int64_t tick)
            {
                // Every need against its state before this frame's AI step.
                if (tick == lastTick + 1)
                {
                    for (const ObjectPtr& a : actors)
                    {
                        const bool egged = AnimalAgeController::IsWithinHatchDuration(a);
                        const bool still = egged && wasEgg[a->GetId()];
                        const bool changed = egged != wasEgg[a->GetId()];
                        wasEgg[a->GetId()] = egged;
                        if (changed)
                            continue;
                        const int32_t served =
                            NeedTables::GetAnimationNeed(*a->FindAnimCodeVariable(ANIMATION));
                        for (NeedCode need : a->FindNeedListVariable(NEEDLIST, found))
                        {
                            const float was = before[{a->GetId(), need}];
                            const float now = Sat(*a, need);
                            std::ostringstream where;
                            where << a->GetName() << " " << a->GetId() << " need " << need
                                  << " tick " << tick << ": " << was << " -> " << now;
                            if (still)
                            {
                                if (now != was)
                                    fault("egg " + where.str());
                                continue;
                            }
                            if (need == served)
                            {
                                ++run.rises;
                                if (!(now > was || (was >= 1.0f && now == 1.0f)))
                                    fault("served " + where.str());
                                continue;
                            }
                            const float rate =
                                a->FindFloatVariable(NeedCodes::GetNeedVariable(need), found);
                            const float expected =
                                std::max(0.0f, was - rate / 24.0f / kTicksPerDay);
                            ++run.falls;
                            if (std::abs(now - expected) > 1e-5f)
                                fault("fall " + where.str());
                            if (need == 16 && was >= 0.25f && now < 0.25f)
                                ++run.thirstCrossings;
                        }
                    }
                }
                lastTick = tick;

                if (run.hatchTick < 0 && !AnimalAgeController::IsWithinHatchDuration(egg))
                {
                    run.hatchTick = tick;
                    run.morphAfterHatch = egg->FindMorphStateVariable(MORPHSTATE, found);
                }
                if (run.hatchTick >= 0)
                {
                    // k = LIFECOUNT x 10 / ability steps from half size (SCALEBABY 0.5).
                    const int64_t life = *egg->FindInt64Variable(LIFECOUNT);
                    const float k = static_cast<float>(life * 10 / (360 * kTicksPerDay));
                    const float scale = 0.5f + 0.5f * k * 0.1f;
                    if (std::abs(*egg->FindFloatVariable(MORPHSCALE) - scale) > 0.03f)
                        run.hatchedScaleFollowsLife = false;
                }

                switch (tick)
                {
                case kEatStart:
                    Play(eater, kEatFruit, feeder->GetId());
                    Play(grazer, kEatForage, kLawnInteractor);
                    *grazer->FindCellVariable(INTERACTORPOS) = lawnCell(0);
                    break;
                case kEatEnd: Play(eater, kNeedScenarioStand, 0); break;
                case 50:
                case 300: Play(drinker, kDrink, 0); break;
                case 80:
                case 330: Play(drinker, kNeedScenarioStand, 0); break;
                default: break;
                }
                if (tick > kGrazeStart && tick < kGrazeEnd && tick % 10 == 0)
                    *grazer->FindCellVariable(INTERACTORPOS) =
                        lawnCell(static_cast<int32_t>(tick / 10) - 1);
                if (tick == kGrazeEnd)
                    Play(grazer, kNeedScenarioStand, 0);
                if (tick == kRestStart)
                {
                    Play(rester, kNeedScenarioRest, 0);
                    run.restStored = *rester->FindPositionVariableByName("posrest");
                }
                if (tick == kRestEnd)
                    Play(rester, kNeedScenarioStand, 0);
                if (tick == kRestMove)
                {
                    const cPosition away = collision.PositionAt(2000.0f, 1600.0f);
                    *rester->FindVec3Variable(TRANSLATION) = NiPoint3(2000.0f, 1600.0f, 0.0f);
                    *rester->FindCellVariable(POSITION) = away;
                    collision.SetAgentPosition(rester, away);
                }
                if (tick == kRestClosed)
                {
                    run.restKept = *rester->FindPositionVariableByName("posrest");
                    machine->open = false;
                }
                if (tick == kRestClosed + 2)
                    run.restForgotten = *rester->FindPositionVariableByName("posrest");
                remember();
            });

        run.feederDecay = *feeder->FindFloatVariable(DECAY);
        for (int32_t k = 0; k < 9; ++k)
        {
            const cPosition p = lawnCell(k);
            const int32_t cell = WORLD().GetCellIndexOfGridPos(p.x, p.y);
            if (WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(cell)].surface == kBare)
                ++run.bareCells;
        }
        for (const NewsMessage& message : MESSAGESYSTEM().GetMessages())
            ++run.news[message.label];
        run.births = STATISTIC().GetBirthCount("chick");
        run.youngScaleAfter = *young->FindFloatVariable(MORPHSCALE);
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(NeedScenario, NeedsFallAndRiseObjectsAreUsedTheEggHatchesAndTheReplayRepeats)
{
    const std::string level = BuildLevel("needs");
    ASSERT_FALSE(level.empty());
    const Run run = Days(level, "needs.rec", "");

    EXPECT_TRUE(run.faults.empty()) << run.faults.front();
    EXPECT_GT(run.falls, 10000);
    EXPECT_GT(run.rises, 500);

    // The feeder lost fruit to the eater, the lawn went bare where it was grazed.
    EXPECT_GT(run.feederDecay, 0.5f);
    EXPECT_EQ(run.bareCells, 9);

    // One thirst message per crossing, and no other risk.
    EXPECT_EQ(run.thirstCrossings, 3);
    EXPECT_EQ(run.news.count(u"riskdieofthirst") ? run.news.at(u"riskdieofthirst") : 0, 3);
    EXPECT_EQ(run.news.count(u"riskdieofstarvation"), 0u);
    EXPECT_EQ(run.news.count(u"riskdieofdebility"), 0u);

    // The loaded egg shows as an egg; it hatches on its life counter (5250 ticks) into a young
    // one with a birth and a message, and the young one grows a step at 6300.
    EXPECT_EQ(run.eggMorphAtStart, AnimalAgeController::kMorphEgg);
    EXPECT_EQ(run.hatchTick, 5250 - 5100);
    EXPECT_EQ(run.morphAfterHatch, AnimalAgeController::kMorphYoung);
    EXPECT_EQ(run.births, 1);
    EXPECT_EQ(run.news.count(u"hatch") ? run.news.at(u"hatch") : 0, 1);
    EXPECT_TRUE(run.hatchedScaleFollowsLife);
    EXPECT_NEAR(run.youngScaleBefore, 0.5f, 1e-5f);
    EXPECT_NEAR(run.youngScaleAfter, 0.55f, 1e-5f);

    // The rest place: stored where the animal rests, kept after it left, forgotten once the
    // place stops suiting.
    EXPECT_NE(run.restStored.cell, -1);
    EXPECT_EQ(run.restKept, run.restStored);
    EXPECT_EQ(run.restForgotten.cell, -1);

    const Run replayed = Days(level, "", "needs.rec");
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_TRUE(replayed.finalSave == run.finalSave);
    EXPECT_FALSE(run.finalSave.empty());
}
} // namespace
