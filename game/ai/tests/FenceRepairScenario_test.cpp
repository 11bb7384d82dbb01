// Scenario "fence repair": a fence segment left without a workman decays fully: its wear stops at
// the limit with one "decayed" news, and it sags between its posts. Once the workman's home opens,
// its workman comes out and mends the segment in two steps of half the wear each down to 0; from
// there it wears and sags anew from the posts' height. A replay of the recorded
// events repeats every day's save game.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationVariables.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kRepair = 307;
// The home opens at the start of the second day.
constexpr int64_t kOpen = 175;
constexpr int32_t kDays = 2;

float Float(const ObjectPtr& o, int32_t id)
{
    bool found = false;
    return o->FindFloatVariable(id, found);
}

// The height of the segment's ends (the lower of the two).
float Ends(const ObjectPtr& fence)
{
    return std::min(fence->FindVec3Variable(FRONTTRANSLATION)->z,
                    fence->FindVec3Variable(BACKTRANSLATION)->z);
}

class FenceRepairScenario : public aitest::ScenarioTest
{
protected:
    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        int64_t fullyDecayed = -1; // the first tick the segment stood at its limit
        float worstDecay = 0.0f;
        // The posts' height, and the height of the segment's ends at full wear and at the end.
        float zPosts = 0.0f, zDecayed = 0.0f, zEnd = 0.0f;
        float decayAtEnd = -1.0f;
        bool workmanBeforeOpening = false;
        std::vector<float> steps; // the segment's wear after each repair step
        bool otherChange = false; // the wear fell without the workman at work on it
        int32_t decayedNews = 0;
    };

    Run Days(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 63, record, replay));
        const ObjectPtr fence = Object("paling_f"), postA = Object("wood_j", 0),
                        postB = Object("wood_j", 1), home = Object("workman"),
                        door = Object("zoogate");
        EXPECT_TRUE(fence && postA && postB && home && door);
        if (!fence || !postA || !postB || !home || !door)
            return run;
        LinkedObjects::LinkBothById(door->GetId(), home->GetId());
        // The segment spans its two posts, as the fence tool links them.
        LinkedObjects::LinkBothById(fence->GetId(), postA->GetId());
        LinkedObjects::LinkBothById(fence->GetId(), postB->GetId());
        // Closed, the home employs no one.
        *home->FindBoolVariable(OPEN) = false;
        run.zPosts = postA->FindVec3Variable(TRANSLATION)->z;
        float last = Float(fence, DECAY);
        bool wasWorking = false;
        run.digests = RunDays(kDays,
                              [&](int64_t tick)
                              {
                                  const float decay = Float(fence, DECAY);
                                  run.worstDecay = std::max(run.worstDecay, decay);
                                  if (run.fullyDecayed < 0 && decay >= 1.0f)
                                      run.fullyDecayed = tick;
                                  ObjectPtr workman;
                                  for (const ObjectPtr& actor : Actors())
                                      if (actor->GetName() == "workman")
                                          workman = actor;
                                  // Headless, the new workman takes a walker's size on the mesh.
                                  if (workman)
                                      PutOnMesh(workman, true);
                                  if (tick < kOpen)
                                  {
                                      run.workmanBeforeOpening =
                                          run.workmanBeforeOpening || workman != nullptr;
                                      run.zDecayed = Ends(fence);
                                  }
                                  if (tick == kOpen)
                                      *home->FindBoolVariable(OPEN) = true;
                                  // A working step lowers the wear on a tick the workman repairs
                                  // the segment; the last one ends his work in the same tick.
                                  const bool working =
                                      workman && GetInteractor(workman) == fence &&
                                      navvar::GetAnim(*workman, ANIMATION) == kRepair;
                                  if (decay < last)
                                  {
                                      if (working || wasWorking)
                                          run.steps.push_back(decay);
                                      else
                                          run.otherChange = true;
                                  }
                                  last = decay;
                                  wasWorking = working;
                              });
        run.zEnd = Ends(fence);
        run.decayAtEnd = Float(fence, DECAY);
        for (const auto& m : MESSAGESYSTEM().GetMessages())
            run.decayedNews += m.label == u"decayed" && m.objectId == fence->GetId() ? 1 : 0;
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(FenceRepairScenario, AFullyDecayedFenceSagsUntilTheWorkmanComesAndMendsIt)
{
    const std::string level = BuildLevel("fencerepair");
    ASSERT_FALSE(level.empty());
    const Run run = Days(level, "fencerepair.rec", "");

    // Without a workman the segment wears to its limit, says so once and sags: at full wear its
    // ends lie two of its heights (2 x 50) below the posts.
    ASSERT_GE(run.fullyDecayed, 0);
    EXPECT_LT(run.fullyDecayed, kOpen);
    EXPECT_EQ(run.worstDecay, 1.0f);
    EXPECT_FALSE(run.workmanBeforeOpening);
    EXPECT_EQ(run.decayedNews, 1);
    EXPECT_NEAR(run.zDecayed, run.zPosts - 100.0f, 0.5f);

    // The workman mends it in two steps (1 to 0.5, then to 0) and nothing else lowers its wear.
    // It wears anew from there, and its ends rise with the mend: they lie below the posts only as
    // far as the new wear gives.
    EXPECT_EQ(run.steps, (std::vector<float>{0.5f, 0.0f}));
    EXPECT_FALSE(run.otherChange);
    EXPECT_GT(run.decayAtEnd, 0.0f);
    EXPECT_LT(run.decayAtEnd, 0.5f);
    EXPECT_NEAR(run.zEnd, run.zPosts - 2.0f * 50.0f * run.decayAtEnd, 0.5f);

    const Run replayed = Days(level, "", "fencerepair.rec");
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_TRUE(replayed.finalSave == run.finalSave);
    EXPECT_FALSE(run.finalSave.empty());
}
} // namespace
