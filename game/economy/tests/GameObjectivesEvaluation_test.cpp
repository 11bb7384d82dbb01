/*
 * Checks how objectives are measured, and how their results advance, win or lose a level. A
 * typical test builds stages with Level, arranges objects, money or player events, recounts the
 * statistic where counts are involved, and then calls Evaluate. The objectives read the other
 * systems through global accessors, so leftovers of one scenario would be measured in the next
 * unless they are reset. Evaluations, MissionEnds, LevelsWon and LastOutcome come from the fixture
 * and show effects that the stages themselves don't hold.
 */
#include "game/economy/tests/GameObjectivesTestSupport.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/behaviour/StateMachine.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/Layer.h"
#include "game/hud/Digits.h"
#include "game/hud/FrontEndImpl.h"
#include "game/panels/HuntermodeImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/TimerImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <functional>

using objtest::Make;
using objtest::ObjectivesTest;

namespace
{
// Incremented before use and not set back between tests, so objects made here get ids from 101
// upwards without repeats.
uint32_t g_NextId = 100;

std::shared_ptr<GameObject> Named(const char* name, const char* folder,
                                  std::initializer_list<const char*> flags = {})
{
    auto object = std::make_shared<GameObject>(name, folder, false);
    object->SetId(++g_NextId);
    // A new object may already own a cell variable; it is then written in place, and one is added
    // only where it is missing.
    if (int32_t* cell = object->FindIntVariable(CELL))
        *cell = ecotest::ZooCell();
    else
        object->AddIntVariable("cell", ecotest::ZooCell());
    for (const char* flag : flags)
        object->AddBoolVariable(flag, true);
    GAMEOBJECTMANAGER().AddObject(object);
    return object;
}

// A pregnant animal gets a gestation count of 30, any other -1. Training levels are fractional,
// while the objectives report whole numbers.
std::shared_ptr<GameObject> Animal(const char* name, bool pregnant = false, float train = 0.0f)
{
    auto animal = Named(name, "animal", {"animal"});
    animal->AddLongVariable("aistate", AIStates::Free);
    animal->AddInt64Variable("gestationcount", pregnant ? 30 : -1);
    animal->AddFloatVariable("trainlevel", train);
    return animal;
}

std::shared_ptr<GameObject> Visitor(float satisfaction)
{
    auto visitor = Named("visitor", "visitor", {"visitor"});
    visitor->AddFloatVariable("satisfaction", satisfaction);
    return visitor;
}

// A level of the given stages; every stage gets the objectives listed for it.
// Opens every build mode and offers (or withholds) the item at every stage of the level.
void Offer(const char16_t* folder, const char16_t* name, bool offered)
{
    BuildOptions& options = FRONTEND().GetBuildOptions();
    // Every bit list needs one entry per stage, so the stages must already be in the settings when
    // this is called.
    const size_t stages = GAMEOBJECTIVES().GetSettingCount();
    for (BuildBits& bits : options.modes)
        bits.assign(stages, true);
    BuildItemOptions& item = options.Get(folder, name);
    item.enabled.assign(stages, offered);
    item.visible.assign(stages, offered);
    // Cleared so that an item withheld by this function can't be obtained through research either;
    // otherwise the level would not count as lost.
    item.researchable.assign(stages, false);
}

// A level of these stages whose build menu offers the items its objectives count.
void Level(std::initializer_list<std::initializer_list<Objective>> stages)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    o.Reset(false);
    // The build options live in the front end and outlast a reset of the objectives, so items
    // offered for an earlier level are removed here.
    FRONTEND().GetBuildOptions().ClearItems();
    for (const auto& objectives : stages)
    {
        ObjectiveSetting stage;
        stage.objectives = objectives;
        o.GetSettings().push_back(stage);
    }
    // A second pass, because Offer sizes its lists by the number of stages, which is final only
    // after the first loop. Objectives without a folder or an object name have no build item and
    // are passed over.
    for (const auto& objectives : stages)
        for (const Objective& objective : objectives)
            if (!objective.folder.empty() && !objective.object.empty())
                Offer(objective.folder.c_str(), objective.object.c_str(), true);
    o.SwitchSetting(0, true);
}

// Follows the current stage: after an advance it returns an objective of the new stage. The stage
// must have at least one objective, and the reference ends with the settings it points into.
const Objective& First()
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    return o.GetSettings()[o.GetSettingNr()].objectives.front();
}

// A target that is never met, holding the level in its last stage.
Objective Never()
{
    // The target fits an unsigned 32-bit value but exceeds the signed range, so it also relies on
    // the comparison being unsigned.
    return Make(u"Cash", u"", 4000000000u);
}
} // namespace

TEST_F(ObjectivesTest, EveryKindIsMeasuredFromItsSource)
{
    // Measured values are cut down to whole numbers: a satisfaction of 0.254 gives 25 percent and
    // 12.75 fish give 12. Debt is shown as 0 but doesn't meet a target of 0, so cash is compared
    // before it is cut off at zero. The fish case adds the difference to the present account,
    // which makes the result independent of the starting stock.
    const struct
    {
        const char* what;
        Objective objective;
        // Run after the level is built, so that notifications and built counts reach the
        // objectives being tested and are not wiped by the reset in Level.
        std::function<void()> arrange;
        uint32_t current;
        bool reached;
    } cases[] = {
        {"animals", Make(u"Animals", u"lion", 2, u"animal"),
         [] { Animal("lion"), Animal("lion"), Animal("tiger"); }, 2, true},
        {"animals short", Make(u"Animals", u"lion", 3, u"animal"), [] { Animal("lion"); }, 1,
         false},
        {"entrance counts as a fence", Make(u"Service", u"entrance", 1, u"service"),
         [] { Named("entrance", "fence", {"building"}); }, 1, true},
        {"pregnant", Make(u"Pregnant", u"lion", 1), [] { Animal("lion", true); }, 1, true},
        {"breeds", Make(u"AnimalBreeds", u"lion", 2),
         []
         {
             // One living lion with two recorded births: the result of 2 shows that births are
             // counted, not animals.
             auto lion = Animal("lion");
             STATISTIC().AddBirth(lion);
             STATISTIC().AddBirth(lion);
         },
         2, true},
        {"visitors", Make(u"Visitors", u"", 3), [] { Visitor(0.0f), Visitor(0.0f); }, 2, false},
        {"visitor satisfaction", Make(u"VisitorSatisfaction", u"", 25), [] { Visitor(0.254f); }, 25,
         true},
        {"cash exactly", Make(u"Cash", u"", 700), [] { ECOSIM().SetMoneyAccount(700); }, 700, true},
        {"cash in debt", Make(u"Cash", u"", 100), [] { ECOSIM().SetMoneyAccount(-5); }, 0, false},
        {"cash in debt, no target", Make(u"Cash", u"", 0), [] { ECOSIM().SetMoneyAccount(-5); }, 0,
         false},
        {"fence", Make(u"Fence", u"wood", 5),
         [] { GAMEOBJECTIVES().AddBuiltCount(std::string("wood"), 7); }, 7, true},
        {"fence not built", Make(u"Fence", u"wood", 5), [] {}, 0, false},
        {"ground", Make(u"Ground", u"gras", 0), [] { GAMEOBJECTIVES().NotifyGround(u"gras"); }, 0,
         true},
        {"other ground", Make(u"Ground", u"gras", 0),
         [] { GAMEOBJECTIVES().NotifyGround(u"sand"); }, 0, false},
        {"terraform", Make(u"Terraform", u"bulldozer", 0),
         [] { GAMEOBJECTIVES().NotifyTerraform(u"bulldozer"); }, 0, true},
        {"selection", Make(u"Selection", u"Leo", 0),
         [] { GAMEOBJECTIVES().NotifySelection(u"Leo"); }, 0, true},
        {"button", Make(u"Button", u"main>build", 1), [] {}, 0, false},
        {"train", Make(u"Train", u"lion", 2), [] { Animal("lion", false, 2.5f); }, 2, true},
        {"average train", Make(u"AverageTrain", u"", 2),
         [] { Animal("lion", false, 1.0f), Animal("tiger", false, 3.0f); }, 2, true},
        {"next level", Make(u"NextLevel", u"", 0), [] {}, 0, true},
        {"marketing", Make(u"Marketing", u"poster", 0),
         [] { AIMARKETINGSYSTEM().StartMarketing("poster"); }, 0, true},
        {"marketing not running", Make(u"Marketing", u"poster", 0), [] {}, 0, false},
        {"open object", Make(u"OpenObject", u"kiosk", 0),
         [] {
             Named("kiosk", "service", {"building", "open"});
         },
         0, true},
        {"closed object", Make(u"OpenObject", u"kiosk", 0),
         [] { Named("kiosk", "service", {"building"}); }, 0, false},
        {"produce food", Make(u"ProduceFood", u"Fish", 12),
         [] { ECOSIM().AddFish(static_cast<float>(12.75 - ECOSIM().GetFishAccount())); }, 12, true},
        {"narcotize", Make(u"AnimalNarcotize", u"Leo", 1),
         []
         {
             // Two reports of the same name before one evaluation count once, hence the expected
             // value of 1.
             GAMEOBJECTIVES().NotifyNarcotize(u"Leo");
             GAMEOBJECTIVES().NotifyNarcotize(u"Leo");
         },
         1, true},
        {"photo",
         []
         {
             // The parameter names the behaviour the photo must show. Code 218 is accepted for it,
             // while 117 in the next case is not.
             Objective photo = Make(u"AnimalPhoto", u"Leo", 1);
             photo.parameter = u"copulate";
             return photo;
         }(),
         [] { GAMEOBJECTIVES().NotifyPhoto(u"Leo", 218); }, 1, true},
        {"photo of another behaviour",
         []
         {
             Objective photo = Make(u"AnimalPhoto", u"Leo", 1);
             photo.parameter = u"copulate";
             return photo;
         }(),
         [] { GAMEOBJECTIVES().NotifyPhoto(u"Leo", 117); }, 0, false},
    };
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    for (const auto& c : cases)
    {
        // Each case starts from empty systems; a lion or a campaign left by the case before would
        // change the measured value.
        GAMEOBJECTMANAGER().Reset();
        STATISTIC().Reset();
        ECOSIM().Reset();
        AIMARKETINGSYSTEM().Clear();
        // The second stage can't be completed, so a reached objective moves the level to stage 1
        // and leaves it there instead of finishing it.
        Level({{c.objective}, {Never()}});
        c.arrange();
        // Object counts come from the statistic, which learns of the arranged objects through this
        // recount. It therefore has to stand between arranging and evaluating.
        STATISTIC().Recount();
        o.Evaluate();
        // A reached objective completes its stage: the next one is current.
        const Objective& measured = o.GetSettings()[0].objectives[0];
        EXPECT_EQ(measured.currentvalue, c.current) << c.what;
        EXPECT_EQ(measured.reached, c.reached) << c.what;
        EXPECT_EQ(o.GetSettingNr(), c.reached ? 1u : 0u) << c.what;
        EXPECT_FALSE(o.IsLevelLost()) << c.what;
        // The event lists are emptied by every evaluation.
        EXPECT_TRUE(o.GetGroundEvents().empty() && o.GetSelections().empty() &&
                    o.GetNarcotized().empty() && o.GetPhotos().empty())
            << c.what;
    }
}

TEST_F(ObjectivesTest, CountsAreMeasuredAgainAndForcedResultsStay)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    Level({{Make(u"Visitors", u"", 2), Make(u"Ground", u"gras", 0)}, {Never()}});
    Visitor(0.5f), Visitor(0.5f);
    STATISTIC().Recount();
    o.Evaluate();
    EXPECT_TRUE(o.GetSettings()[0].objectives[0].reached);
    // With the objects gone and the statistic recounted, the visitor objective falls back from 2
    // to 0, although it was reached a moment ago.
    GAMEOBJECTMANAGER().Reset();
    STATISTIC().Recount();
    o.NotifyGround(u"gras");
    o.Evaluate();
    // The visitors left again; the ground work done stays done.
    EXPECT_FALSE(o.GetSettings()[0].objectives[0].reached);
    EXPECT_TRUE(o.GetSettings()[0].objectives[1].forcereached);
    // Both objectives must hold in the same evaluation. The visitors were there first and the
    // ground came later, so the stage is not completed.
    EXPECT_EQ(o.GetSettingNr(), 0u);

    // Key, Water, Timeout and NextLevel neither block nor need anything.
    Level({{Make(u"Key", u"", 1), Make(u"Water", u"", 1), Make(u"Timeout", u"", 12),
            Make(u"NextLevel", u"", 0)},
           {Never()}});
    o.Evaluate();
    EXPECT_EQ(o.GetSettingNr(), 1u);
}

TEST_F(ObjectivesTest, PhotosAndNarcosesCountOncePerEvaluation)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    Objective photo = Make(u"AnimalPhoto", u"Leo", 2);
    photo.parameter = u"swim";
    Level({{photo}, {Never()}});
    // Two photos of one name: the later code decides, and they count once.
    o.NotifyPhoto(u"Leo", 218);
    // Replaces the entry for the same name instead of adding one. Code 134 fits the wanted
    // behaviour, so this evaluation adds 1, where two separate entries might have added more.
    o.NotifyPhoto(u"Leo", 134);
    o.Evaluate();
    EXPECT_EQ(First().currentvalue, 1u);
    EXPECT_FALSE(First().reached);
    // Photo counts add up over evaluations: the 1 from before and this one make the required 2,
    // and the result is then kept as forced.
    o.NotifyPhoto(u"Leo", 134);
    o.Evaluate();
    EXPECT_EQ(o.GetSettingNr(), 1u);
    EXPECT_TRUE(o.GetSettings()[0].objectives[0].forcereached);
}

TEST_F(ObjectivesTest, StagesAdvanceAndTheLastOneWinsTheLevel)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    Level({{Make(u"Fence", u"wood", 1)},
           {Never()},
           {Make(u"Ground", u"gras", 0)},
           {Make(u"Terraform", u"bulldozer", 0)},
           {Never()}});
    // Stages can be disabled after the level is built. With 1 and 4 off, the path through the
    // level is 0, 2, 3 and then the end.
    o.GetSettings()[1].enabled = false;
    o.GetSettings()[4].enabled = false;
    o.AddBuiltCount(u"wood", 1);
    o.UpdateTimed({});
    o.UpdateTimed({});               // the stage time restarted with the switch
    EXPECT_EQ(o.GetSettingNr(), 2u); // the disabled stage was skipped
    EXPECT_EQ(o.GetSettingSeconds(), 2);
    o.NotifyGround(u"gras");
    o.Evaluate();
    EXPECT_EQ(o.GetSettingNr(), 3u);
    EXPECT_EQ(MissionEnds(), 0);

    // Hunter mode is active when the level ends, so the check below can see that winning switches
    // it back to 0.
    HUNTERMODE().SetPresent(true);
    HUNTERMODE().SetMode(1);
    o.NotifyTerraform(u"bulldozer");
    o.Evaluate();
    EXPECT_TRUE(o.IsLevelFinished());
    EXPECT_EQ(o.GetSettingNr(), 4u); // the last stage, never the stage count
    EXPECT_EQ(MissionEnds(), 1);
    EXPECT_EQ(LastOutcome(), 1);
    EXPECT_EQ(LevelsWon(), 1);
    EXPECT_EQ(HUNTERMODE().GetMode(), 0);
    // A finished level is not evaluated any more.
    const int32_t evaluations = Evaluations();
    o.Evaluate();
    EXPECT_EQ(Evaluations(), evaluations);
    EXPECT_FALSE(o.HasOpenObjective(u"Terraform"));
}

TEST_F(ObjectivesTest, ALevelOfOneEmptyStageEndsWithoutTheMissionEnd)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    // Nothing holds an empty stage back, so the first evaluation finishes the level. It is neither
    // announced nor counted as won.
    Level({{}});
    o.Evaluate();
    EXPECT_TRUE(o.IsLevelFinished());
    EXPECT_EQ(MissionEnds(), 0);
    EXPECT_EQ(LevelsWon(), 0);

    // Without any stage nothing is evaluated.
    o.Reset(false);
    o.Evaluate();
    // Still the one evaluation from the first half: the call made without stages returned before
    // counting.
    EXPECT_EQ(Evaluations(), 1);
}

TEST_F(ObjectivesTest, TheNextButtonCompletesTheStage)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    // An objective the player can't see. The button must not mark it as done, yet it must not stop
    // the stage from ending either.
    Objective hidden = Make(u"Visitors", u"", 50);
    hidden.objectivevisible = false;
    Level({{Make(u"Visitors", u"", 50), hidden}, {Never()}});
    o.ForceCurrentSetting();
    EXPECT_EQ(o.GetSettingNr(), 1u);
    // The button forces the result without touching the measurement, so a forced objective can be
    // told from one that was met.
    EXPECT_FALSE(o.GetSettings()[0].objectives[0].reached);
    EXPECT_TRUE(o.GetSettings()[0].objectives[0].forcereached);
    EXPECT_FALSE(o.GetSettings()[0].objectives[1].forcereached);
}


TEST_F(ObjectivesTest, AnObjectiveThatCanNoLongerBeMetLosesTheLevel)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    FrontEndImpl& frontEnd = FRONTEND();
    // Two rounds on either side of the limit: three lions with one pregnancy can become 4, with
    // two pregnancies 5, which is the target.
    for (int pregnancies : {1, 2})
    {
        Level({{Make(u"Animals", u"lion", 5, u"animal")}, {Never()}});
        // Level resets the objectives but not the objects, so the lions of the previous round have
        // to go before new ones are counted.
        GAMEOBJECTMANAGER().Reset();
        for (int i = 0; i < 3; ++i)
            Animal("lion", i < pregnancies);
        STATISTIC().Recount();
        o.Evaluate();
        // Buildable: never lost.
        EXPECT_FALSE(o.IsLevelLost());
        // Researchable only: not lost either.
        frontEnd.GetBuildOptions().Get(u"animal", u"lion").visible.assign(2, false);
        frontEnd.GetBuildOptions().Get(u"animal", u"lion").researchable.assign(2, true);
        o.Evaluate();
        EXPECT_FALSE(o.IsLevelLost());
        Offer(u"animal", u"lion", false);
        o.Evaluate();
        // 3 animals and 1 pregnancy can no longer make 5; with 2 they still may.
        EXPECT_EQ(o.IsLevelLost(), pregnancies == 1) << pregnancies;
    }
    // Of the two rounds only the one with a single pregnancy was lost, so one mission end has been
    // reported, with outcome 0.
    EXPECT_EQ(MissionEnds(), 1);
    EXPECT_EQ(LastOutcome(), 0);

    // Any other counting kind is lost as soon as it cannot be built.
    Level({{Make(u"Deco", u"bench", 1, u"decoration")}, {Never()}});
    // The decoration build mode closed at this stage: not buildable, whatever the item's bits.
    frontEnd.GetBuildOptions().modes[8].assign(2, false);
    o.Evaluate();
    EXPECT_TRUE(o.IsLevelLost());
    EXPECT_EQ(MissionEnds(), 2);
    // The objective was not met, but a lost level no longer has open objectives.
    EXPECT_FALSE(o.HasOpenObjective(u"Deco"));
}

TEST_F(ObjectivesTest, ATimeoutCountsDownAndLosesTheLevel)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    // A time limit doesn't hold a stage back, so the objective beside it is needed to keep the
    // level running until the limit passes.
    Level({{Make(u"Timeout", u"", 12), Never()}});
    StatisticImpl& statistic = STATISTIC();
    // The month records up to the running one, refreshed as the daily recount does.
    const auto months = [&](uint32_t count)
    {
        if (statistic.GetMonthDataSize() == 0)
            statistic.CloseMonth(true);
        while (statistic.GetMonthDataSize() < count)
        {
            // Each closed month is followed by a recount, which brings the newly opened record up
            // to date before the objectives look at it.
            statistic.CloseMonth(false);
            statistic.Recount();
        }
        ASSERT_EQ(statistic.GetMonthDataSize(), count);
    };
    GLOBALDATE().SetTicksPerDay(100);
    // A known start value: if it is still 0 after the next evaluation, no countdown was written.
    DIGITS().SetValue(0);
    months(9);
    o.Evaluate();
    EXPECT_EQ(DIGITS().GetValue(), 0u); // month 9: no countdown yet
    months(10);
    // The limit of 12 months lies at 12 * 30 * 100 = 36000 ticks. Setting the clock to 33500
    // leaves 2500 ticks, shown as 100 seconds at 25 ticks a second.
    AISYSTEM().SetTickCount(12 * 30 * 100 - 2500);
    o.Evaluate(); // month 10: the countdown shows 2500 ticks as 100 seconds
    EXPECT_EQ(DIGITS().GetValue(), 100u);
    // Four times the speed uses up the same 2500 ticks in a quarter of the time: 100 / 4 = 25
    // seconds.
    AISYSTEM().SetGameSpeed(4);
    o.Evaluate();
    EXPECT_EQ(DIGITS().GetValue(), 25u);
    EXPECT_FALSE(o.IsLevelLost());
    months(12);
    o.Evaluate(); // the month of the limit itself
    EXPECT_FALSE(o.IsLevelLost());
    // The limit is exceeded only now, since 12 is not greater than 12 but 13 is.
    months(13);
    o.Evaluate();
    EXPECT_TRUE(o.IsLevelLost());
    EXPECT_EQ(First().currentvalue, 13u);
    EXPECT_EQ(MissionEnds(), 1);
    EXPECT_EQ(LastOutcome(), 0);
}

TEST_F(ObjectivesTest, TheTimerEvaluatesOnEvery25thTick)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    Level({{Never()}});
    EventSystemImpl& events = EVENTSYSTEM();
    events.Start(events.GetTime());
    // The tick count decides when the timer fires, so it starts from a known value before the
    // timers are registered.
    events.SetTimerCount(0);
    ASSERT_TRUE(o.RegisterTimers());
    AISYSTEM().SetGameSpeed(3);
    // A hundred steps of 0.04 seconds are 100 ticks, and one firing per 25 ticks gives the 4
    // evaluations expected below.
    for (int i = 0; i < 100; ++i)
        events.Update(0.04f);
    // The 50 further steps would bring two more firings if the timer were still registered.
    o.Shutdown();
    for (int i = 0; i < 50; ++i)
        events.Update(0.04f);
    EXPECT_EQ(Evaluations(), 4);
    // Four firings at game speed 3 make 4 * 3 = 12.
    EXPECT_EQ(o.GetSettingSeconds(), 12); // the game speed's steps, once per firing
    events.Stop();
}

TEST_F(ObjectivesTest, PlayerActionsEvaluateAtOnce)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    Level({{Make(u"Button", u"MessageBoxBig>messageboxbig>nextbutton", 1)},
           {Make(u"Animals", u"lion", 1, u"animal")},
           {Never()}});
    // A button is identified by the names from its root layer down, joined with ">". These three
    // layers produce the path named by the objective.
    Layer root(u"MessageBoxBig", nullptr);
    Layer* box = root.CreateChildLayer(u"messageboxbig");
    ASSERT_NE(box, nullptr);
    Layer* next = box->CreateChildLayer(u"nextbutton");
    ASSERT_NE(next, nullptr);
    o.NotifyButtonPressed(nullptr);
    o.NotifyButtonPressed(box); // "MessageBoxBig>messageboxbig": another button
    EXPECT_EQ(o.GetSettingNr(), 0u);
    o.NotifyButtonPressed(next);
    EXPECT_EQ(o.GetSettingNr(), 1u);
    // The three notifications above led to two evaluations, and it was the press with the full
    // path that completed the stage.
    EXPECT_EQ(Evaluations(), 2);

    // A button press without an open button objective waits for the timer.
    o.NotifyButtonPressed(next);
    EXPECT_EQ(Evaluations(), 2);
    // The press is remembered for the next evaluation. The single entry also shows that the
    // earlier presses were cleared when they were evaluated.
    EXPECT_EQ(o.GetPressedButtons().size(), 1u);

    // A counted object of an open counting objective: recount now, evaluate 0.1 s later.
    const size_t timers = TIMER().GetTimerCount();
    Animal("lion");
    o.NotifyObjectAdded();
    EXPECT_EQ(TIMER().GetTimerCount(), timers + 1);
    EXPECT_EQ(STATISTIC().GetObjectCount("lion", "animal"), 1u);
    // Called directly in place of waiting for the timer. That timer therefore stays registered,
    // and the count below is still one above the start.
    o.DelayedEvaluate(0.1f, 0.0f, 0.0f);
    EXPECT_EQ(o.GetSettingNr(), 2u);
    // The stage is now the one with the cash target, which is not met by counting objects, so no
    // second timer is added.
    o.NotifyObjectAdded(); // nothing open of a counting kind
    EXPECT_EQ(TIMER().GetTimerCount(), timers + 1);
}
