// Breeding research: genes taken from the zoo's stock until the research's need is met, then
// the bred animal at the building with the news; stopped, idle and closed research.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/GlobalDateImpl.h"
#include "game/ai/ResearchController.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Set on the global date in SetUp, so the age expected of a hatched animal is a fixed number: 360
// * 175 = 63000 ticks.
constexpr int64_t kTicksPerDay = 175;

// Drives a ResearchController by hand, one update at a time, on a single lab with object id 2. The
// gene stock, the messages and the preview object are global singletons shared by the tests, so
// they are cleared both before and after each one.
class ResearchTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();
        Clear();
        GLOBALDATE().SetTicksPerDay(kTicksPerDay);
        // Held by an NiPointer, which counts references, so TearDown needs no delete.
        m_Controller = new ResearchController;
        // A running research of 10 genes, 4 an update, for a hen.
        m_Lab = aitest::MakeObject(2);
        // The variables are added by their lower-case names; the tests reach the same ones through
        // keys such as RESEARCHPROGRESS.
        m_Lab->AddBoolVariable("open", true);
        m_Lab->AddBoolVariable("researchactivate", true);
        m_Lab->AddBoolVariable("researchstop", false);
        // Counts down: it holds the genes still missing, and breeding comes in an update that
        // finds it at 0.
        m_Lab->AddFloatVariable("researchprogress", 10.0f);
        m_Lab->AddFloatVariable("gene", 4.0f);
        m_Lab->AddStringVariable("researchname", "hen");
        m_Lab->AddStringVariable("researchfolder", "animal");
        m_Lab->AddBoolVariable("researchmale", true);
        m_Lab->AddVec3Variable("translation", NiPoint3(1000.0f, 1200.0f, 0.0f));
        m_Lab->AddVec3Variable("rotation", NiPoint3(0.0f, 0.0f, 2.0f));
        m_Lab->AddWStringVariable("objectname", u"Lab 1");
    }
    // Clears while the world still stands, before the base class takes it down.
    void TearDown() override
    {
        Clear();
        NavigationWorldTest::TearDown();
    }
    static void Clear()
    {
        ECOSIM().Reset(); // no genes
        MESSAGESYSTEM().ClearMessages();
        // Id 0 stands for no preview; an id of 2 would mark the lab as being placed and hold its
        // research.
        BUILDSYSTEM().SetPreviewObject(0);
    }

    float Progress() const
    {
        bool found = false;
        return m_Lab->FindFloatVariable(RESEARCHPROGRESS, found);
    }
    // One update; the objects it created.
    std::vector<ObjectPtr> Update()
    {
        // New objects are told by their id alone: whatever lies above the highest id from before
        // the update counts as created by it.
        const uint32_t before = GameObjectManager::GetMaxId();
        m_Controller->UpdateObject(m_Lab);
        std::vector<ObjectPtr> created;
        for (uint32_t id = before + 1; id <= GameObjectManager::GetMaxId(); ++id)
        {
            ObjectPtr object;
            // An id that no longer leads to an object is skipped, so the result holds found
            // objects only.
            if (GAMEOBJECTMANAGER().GetObjectPtr(id, object))
                created.push_back(object);
        }
        return created;
    }

    NiPointer<ResearchController> m_Controller;
    ObjectPtr m_Lab;
};

TEST_F(ResearchTest, GenesAreTakenUntilTheNeedIsMetThenTheAnimalIsBred)
{
    ECOSIM().AddGene(100.0f);
    // The last update takes a full share although only 2 were missing.
    for (float left : {6.0f, 2.0f, 0.0f})
    {
        // The update that brings the need to 0 breeds nothing yet; the animal comes with the next
        // one.
        EXPECT_TRUE(Update().empty()) << left;
        EXPECT_EQ(Progress(), left);
        EXPECT_EQ(m_Lab->GetConditionCode(), ResearchController::kResearching);
    }
    // Three shares of 4 make 12, so 100 - 12 = 88 remain, while the progress ends at 0 and not at
    // -2.
    EXPECT_EQ(ECOSIM().GetGeneAccount(), 88.0);
    EXPECT_TRUE(MESSAGESYSTEM().GetMessages().empty());

    const std::vector<ObjectPtr> bred = Update();
    // An assertion that ends the test, since front() on an empty vector is undefined.
    ASSERT_EQ(bred.size(), 1u);
    const GameObject& hen = *bred.front();
    EXPECT_EQ(hen.GetName(), "hen");
    bool found = false;
    EXPECT_EQ(hen.FindShortVariable(SEX, found), 1);
    EXPECT_TRUE(hen.GetBoolVariable(INDOOR));
    // The animal refers back to the lab, whose id is 2.
    EXPECT_EQ(hen.FindULongVariable(INTERACTORID, found), 2u);
    // A hatching animal comes out as old as 360 days per month of hatching, not as an egg.
    EXPECT_EQ(hen.FindInt64Variable(LIFECOUNT, found), 360 * kTicksPerDay);
    const NiPoint3& at = hen.FindVec3Variable(TRANSLATION, found);
    EXPECT_NEAR(at.x, 1000.0f, 1.0f);
    EXPECT_NEAR(at.y, 1200.0f, 1.0f);

    EXPECT_TRUE(m_Lab->GetBoolVariable(RESEARCHSTOP));
    EXPECT_FALSE(m_Lab->GetBoolVariable(RESEARCHACTIVATE));
    EXPECT_EQ(m_Lab->GetConditionCode(), ResearchController::kIdle);
    // The breeding update itself takes no genes.
    EXPECT_EQ(ECOSIM().GetGeneAccount(), 88.0);
    ASSERT_EQ(MESSAGESYSTEM().GetMessages().size(), 1u);
    const NewsMessage& news = MESSAGESYSTEM().GetMessages().front();
    EXPECT_EQ(news.label, u"breed");
    EXPECT_EQ(news.objectId, 2u);
    EXPECT_FALSE(news.cameraJump);
    // The one parameter is the lab's "objectname".
    EXPECT_EQ(news.parameters, std::vector<std::u16string>{u"Lab 1"});

    // Finished: further updates keep it off and breed nothing more.
    EXPECT_TRUE(Update().empty());
    EXPECT_EQ(MESSAGESYSTEM().GetMessages().size(), 1u);
}

// With 1.5 genes in stock and a share of 4, only 1.5 are taken: 10 - 1.5 = 8.5. The second update
// finds nothing and changes nothing, yet the research stays active and can go on once genes
// arrive.
TEST_F(ResearchTest, AShortStockIsTakenWhollyAndAnEmptyOneStallsTheResearch)
{
    ECOSIM().AddGene(1.5f);
    Update();
    EXPECT_EQ(Progress(), 8.5f);
    EXPECT_EQ(ECOSIM().GetGeneAccount(), 0.0);
    Update();
    EXPECT_EQ(Progress(), 8.5f);
    EXPECT_EQ(m_Lab->GetConditionCode(), ResearchController::kResearching);
    EXPECT_TRUE(m_Lab->GetBoolVariable(RESEARCHACTIVATE));
}

TEST_F(ResearchTest, AFemaleWithoutHatchingKeepsItsAge)
{
    *m_Lab->FindStringVariable(RESEARCHNAME) = "doe";
    *m_Lab->FindBoolVariable(RESEARCHMALE) = false;
    *m_Lab->FindFloatVariable(RESEARCHPROGRESS) = 0.0f;
    // With the progress already at 0, the first update breeds at once and needs no genes.
    const std::vector<ObjectPtr> bred = Update();
    ASSERT_EQ(bred.size(), 1u);
    bool found = false;
    EXPECT_EQ(bred.front()->FindShortVariable(SEX, found), 0);
    EXPECT_EQ(bred.front()->FindInt64Variable(LIFECOUNT, found), 0);
    EXPECT_TRUE(bred.front()->GetBoolVariable(INDOOR));
}

TEST_F(ResearchTest, AnItemThatCannotBeMadeStillEndsTheResearchWithoutNews)
{
    *m_Lab->FindStringVariable(RESEARCHNAME) = "unicorn";
    *m_Lab->FindFloatVariable(RESEARCHPROGRESS) = 0.0f;
    // Set beforehand so that kIdle after the update shows a real change of state.
    m_Lab->SetConditionCode(ResearchController::kResearching);
    EXPECT_TRUE(Update().empty());
    EXPECT_TRUE(m_Lab->GetBoolVariable(RESEARCHSTOP));
    EXPECT_FALSE(m_Lab->GetBoolVariable(RESEARCHACTIVATE));
    EXPECT_EQ(m_Lab->GetConditionCode(), ResearchController::kIdle);
    EXPECT_TRUE(MESSAGESYSTEM().GetMessages().empty());
}

// Each case runs one update on the same lab and compares what is left. Being closed or placed
// outweighs a stop: "stopped" loses its progress and its active flag, while "closed and stopped"
// keeps both.
TEST_F(ResearchTest, StoppedIdleClosedAndHeldResearchTakesNothing)
{
    ECOSIM().AddGene(100.0f);
    const struct
    {
        const char* what;
        bool open, hasOpen, activate, stop, preview;
        bool activeAfter;
        float progressAfter;
    } cases[] = {
        {"stopped", true, true, true, true, false, false, 0.0f},
        {"idle", true, true, false, false, false, false, 10.0f},
        {"closed", false, true, true, false, false, true, 10.0f},
        {"closed and stopped", false, true, true, true, false, true, 10.0f},
        {"being placed", true, true, true, false, true, true, 10.0f},
        {"no open flag", false, false, true, false, false, true, 10.0f}, // last: OPEN goes
    };
    // The lab is shared by the cases, so each round writes back all the variables an earlier one
    // may have changed.
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        *m_Lab->FindBoolVariable(RESEARCHACTIVATE) = k.activate;
        *m_Lab->FindBoolVariable(RESEARCHSTOP) = k.stop;
        *m_Lab->FindFloatVariable(RESEARCHPROGRESS) = 10.0f;
        if (k.hasOpen)
            *m_Lab->FindBoolVariable(OPEN) = k.open;
        else
            m_Lab->RemoveBoolVariable("open");
        BUILDSYSTEM().SetPreviewObject(k.preview ? 2u : 0u);
        // Expecting the same 5 after the update shows that the condition code was left as it was
        // found.
        m_Lab->SetConditionCode(5);
        EXPECT_TRUE(Update().empty());
        EXPECT_EQ(m_Lab->GetBoolVariable(RESEARCHACTIVATE), k.activeAfter);
        EXPECT_EQ(m_Lab->GetBoolVariable(RESEARCHSTOP), k.stop);
        EXPECT_EQ(Progress(), k.progressAfter);
        EXPECT_EQ(m_Lab->GetConditionCode(), 5);
        // The stock is not refilled between cases, so a gene taken in one of them would show in
        // the later ones too.
        EXPECT_EQ(ECOSIM().GetGeneAccount(), 100.0);
    }
    EXPECT_TRUE(MESSAGESYSTEM().GetMessages().empty());
}
} // namespace
