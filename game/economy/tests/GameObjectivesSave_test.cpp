/*
 * Checks that the objectives survive being written to an XML document and read back, in the
 * current format, in older versions and from damaged text. Sample builds a finished and lost
 * mission with unusual values, and SavedText turns it into text that the tests alter before
 * loading it. The document keeps a stack of open sections shared by all savers and loaders. Save
 * and Load must therefore leave it at depth 0, whether they succeed or fail, or the next section
 * would be read or written in the wrong place.
 */
#include "game/economy/tests/GameObjectivesTestSupport.h"

#include "game/data/XmlDocument.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/shell/Application.h"
#include "game/shell/EventData.h"
#include "game/world/LoadSaveImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using objtest::Make;
using objtest::ObjectivesTest;

namespace
{
// A mission whose every member differs from a new stage's and a new objective's.
void Sample()
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    o.Reset(false);
    for (int i = 0; i < 2; ++i)
    {
        ObjectiveSetting s;
        // Gives 0.5 and 1.5, so the two stages differ and a load that mixed them up would be
        // noticed.
        const float f = static_cast<float>(i) + 0.5f;
        s.camera = {NiPoint3(1.25f, -2.5f, f),
                    NiPoint3(0.1f, 0.2f, 0.3f),
                    NiPoint3(-4.0f, 5.0f, 6.125f),
                    NiPoint3(7.0f, 8.0f, 9.0f),
                    true,
                    true,
                    true};
        // The start money is negative and too large for 32 bits, so cutting it to a smaller type
        // would change it.
        s.weather = {"dusk", -1234567890123ll + i,
                     -3.5f,  31.0f,
                     1.5f,   12.0f,
                     0.01f,  0.9f,
                     0.25f,  0.75f,
                     true,   true};
        s.arrowname = "arrow_down.tga";
        s.arrowposx = 0.25f;
        s.arrowposy = 0.625f + f;
        s.arrowsticky = true;
        s.takeover = false;
        s.trigger = true;
        // The first stage is off and the second on, which covers both values of the flag in one
        // document.
        s.enabled = i == 1;
        s.message = s.tutorial = s.arrow = true;
        s.piemenu = s.zoom = s.bulldozer = false;
        s.fotomode = s.huntermode = true;
        // The target lies above the signed 32-bit range and is stored as 3000000000 - 4294967296 =
        // -1294967296. The name contains a character outside ASCII, which has to survive the
        // conversion to text and back.
        Objective lion = Make(u"AnimalPhoto", u"L\u00f6we", 3000000000u, u"animal");
        lion.parameter = u"swim";
        // The largest unsigned 32-bit value, which has the same bits as -1 when stored as signed.
        lion.currentvalue = 4294967295u;
        lion.objectiveenabled = false;
        lion.reached = lion.forcereached = true;
        Objective hidden = Make(u"Cash", u"", 5);
        hidden.objectivevisible = false;
        s.objectives = {lion, hidden};
        o.GetSettings().push_back(s);
    }
    // Makes the second stage current, so that the stored stage number differs from the 0 of a
    // fresh start.
    o.SwitchSetting(1, true);
    // The level ends lost by a time limit of 0 months in its last stage, and so finished as
    // well (a time limit never holds a stage back).
    STATISTIC().CloseMonth(true);
    // Replaces the real objectives for one evaluation only. One month is recorded, which is
    // already past a limit of 0.
    o.GetSettings()[1].objectives = {Make(u"Timeout", u"", 0)};
    o.Evaluate();
    // The sample objectives return once the level has ended. The finished level is not evaluated
    // again, so their values stay as set while the steps below bring the stage time to 77.
    o.GetSettings()[1].objectives = o.GetSettings()[0].objectives;
    // Steps of the stage time after the end.
    for (int i = 0; i < 77; ++i)
        o.UpdateTimed({});
}

// The mission saved as document text.
std::string SavedText()
{
    // A new document for each save, so values written earlier can't collide with these.
    ecotest::NewSaveDocument();
    EXPECT_TRUE(GAMEOBJECTIVES().Save(0));
    // Every section opened while saving has been closed again.
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    return ecotest::DocumentText();
}
} // namespace

TEST_F(ObjectivesTest, SaveAndLoadRestoreEveryMember)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    Sample();
    ASSERT_TRUE(o.IsLevelFinished());
    ASSERT_TRUE(o.IsLevelLost());
    // A copy, because the reset below empties the stages it is compared with.
    const std::vector<ObjectiveSetting> saved = o.GetSettings();
    const std::string text = SavedText();

    // Without this reset a load that read nothing would still find the old values and pass.
    o.Reset(false);
    ecotest::ReadDocumentText(text);
    ASSERT_TRUE(o.Load(LoadSaveImpl::kVersion, true));
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    EXPECT_TRUE(o.GetSettings() == saved);
    EXPECT_EQ(o.GetSettingNr(), 1u);
    EXPECT_EQ(o.GetSettingSeconds(), 77);
    EXPECT_TRUE(o.IsLevelFinished());
    EXPECT_TRUE(o.IsLevelLost());
    // The unsigned values are stored bit for bit as signed ones.
    EXPECT_NE(text.find("<value.l>-1294967296</value.l>"), std::string::npos);
    // The second stage and the second objective carry the number 1: sections are numbered from 0.
    EXPECT_NE(text.find("<s1>"), std::string::npos);
    EXPECT_NE(text.find("<o1>"), std::string::npos);
}

TEST_F(ObjectivesTest, OlderSavesLeaveTheMembersTheyLackUntouched)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    Sample();
    const std::string text = SavedText();
    const std::vector<ObjectiveSetting> saved = o.GetSettings();

    using Check = std::function<bool(const GameObjectivesImpl&)>;
    // Looks at the second stage. The cast is needed because the checks receive a constant object
    // while the stages are fetched through a non-constant one.
    const auto stage = [](const GameObjectivesImpl& g) -> const ObjectiveSetting&
    { return const_cast<GameObjectivesImpl&>(g).GetSettings()[1]; };
    const struct
    {
        // The first save version that contains the members named beside it.
        int32_t gate;
        const char* what;
        // Must be false for a new stage and true for the sample; this is why the sample avoids
        // default values.
        Check loaded;
    } gates[] = {
        {16, "stages",
         [&](const GameObjectivesImpl& g) { return stage(g).objectives[0].value == 3000000000u; }},
        {17, "message, tutorial, arrow",
         [&](const GameObjectivesImpl& g)
         { return stage(g).message && stage(g).tutorial && stage(g).arrow; }},
        {18, "forcereached",
         [&](const GameObjectivesImpl& g) { return stage(g).objectives[0].forcereached; }},
        {20, "piemenu, zoom, bulldozer",
         [&](const GameObjectivesImpl& g)
         { return !stage(g).piemenu && !stage(g).zoom && !stage(g).bulldozer; }},
        {23, "settingnr", [](const GameObjectivesImpl& g) { return g.GetSettingNr() == 1; }},
        {25, "arrow name and position",
         [&](const GameObjectivesImpl& g)
         { return stage(g).arrowname == "arrow_down.tga" && stage(g).arrowposx == 0.25f; }},
        {28, "light name",
         [&](const GameObjectivesImpl& g) { return stage(g).weather.lightname == "dusk"; }},
        {32, "levellost", [](const GameObjectivesImpl& g) { return g.IsLevelLost(); }},
        {36, "arrowsticky", [&](const GameObjectivesImpl& g) { return stage(g).arrowsticky; }},
        {38, "folder",
         [&](const GameObjectivesImpl& g) { return stage(g).objectives[0].folder == u"animal"; }},
        {46, "parameter",
         [&](const GameObjectivesImpl& g) { return stage(g).objectives[0].parameter == u"swim"; }},
        {47, "settingseconds",
         [](const GameObjectivesImpl& g) { return g.GetSettingSeconds() == 77; }},
        {48, "fotomode, huntermode, usemoney",
         [&](const GameObjectivesImpl& g)
         { return stage(g).fotomode && stage(g).huntermode && stage(g).weather.usemoney; }},
    };
    // Each gate is tried from both sides. For 25, a load as version 24 must leave the arrow name
    // alone, and a load as version 25 must read it, from the same text.
    for (const auto& g : gates)
        for (int32_t version : {g.gate - 1, g.gate})
        {
            // Before the load: two new stages with a new objective each.
            o.Reset(false);
            // At version 15 nothing is loaded, yet the checks still look at the second stage and
            // its first objective. Both must exist beforehand, or the index would run past the
            // end.
            o.GetSettings().resize(2);
            for (ObjectiveSetting& s : o.GetSettings())
                s.objectives = {Objective()};
            ecotest::ReadDocumentText(text);
            ASSERT_TRUE(o.Load(version, false)) << version;
            // One comparison covers both directions: not loaded just below the gate, loaded at the
            // gate.
            EXPECT_EQ(g.loaded(o), version == g.gate) << g.what << " at version " << version;
            if (version >= 16)
            {
                // What every version holds.
                EXPECT_EQ(stage(o).camera, saved[1].camera) << version;
                EXPECT_EQ(stage(o).weather.startmoney, saved[1].weather.startmoney) << version;
                EXPECT_EQ(stage(o).objectives[0].value, 3000000000u) << version;
                EXPECT_TRUE(o.IsLevelFinished()) << version;
            }
        }
    // Version 15 and older: nothing is read, nothing switched.
    o.Reset(false);
    ecotest::ReadDocumentText(text);
    // Still a success: a save too old to hold objectives is not an error.
    EXPECT_TRUE(o.Load(15, false));
    EXPECT_EQ(o.GetSettingCount(), 0u);
}

TEST_F(ObjectivesTest, ADamagedSectionFailsAndLeavesItsSections)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    Sample();
    const std::string text = SavedText();
    // Starts from the intact text each time, so a case contains one kind of damage and not that of
    // the cases before it.
    const auto replace = [&](const std::string& from, const std::string& to)
    { return ecotest::Replaced(text, from, to); };
    // Covers counts outside the allowed range, a count of 3 where two stages are stored, misspelt
    // keys and a changed type. The type is part of the key's name, so a value stored under another
    // type is not found.
    const struct
    {
        const char* what;
        std::string document;
        const char* logged;
    } cases[] = {
        {"negative stage count", replace("<settingsvecsize.l>2<", "<settingsvecsize.l>-1<"),
         "stage count is out of range"},
        {"huge stage count", replace("<settingsvecsize.l>2<", "<settingsvecsize.l>2000000000<"),
         "stage count is out of range"},
        {"negative objective count", replace("<objectivvecsize.l>2<", "<objectivvecsize.l>-7<"),
         "objective count of a stage is out of range"},
        {"huge objective count", replace("<objectivvecsize.l>2<", "<objectivvecsize.l>1000000<"),
         "objective count of a stage is out of range"},
        {"more stages than held", replace("<settingsvecsize.l>2<", "<settingsvecsize.l>3<"), ""},
        {"a stage key missing", replace("<trigger.b>", "<trigga.b>"), ""},
        {"an objective key missing", replace("<reached.b>", "<reachd.b>"), ""},
        {"a key of another type",
         replace("<settingnr.us>1</settingnr.us>", "<settingnr.f>1</settingnr.f>"), ""},
    };
    for (const auto& c : cases)
    {
        ecotest::ReadDocumentText(c.document);
        EXPECT_FALSE(o.Load(LoadSaveImpl::kVersion, true)) << c.what;
        // The damage may be met several sections deep, and the failing load has to close all of
        // them on its way out.
        EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u) << c.what;
        EXPECT_NE(objtest::NewLogText("error.log").find(c.logged), std::string::npos) << c.what;
        // The next section is found where it belongs.
        EXPECT_TRUE(XMLDOCUMENT().BeginSection("objectives")) << c.what;
        // Balances the section opened by the check above, so the next case starts with an empty
        // stack.
        XMLDOCUMENT().EndSection();
    }
}

TEST_F(ObjectivesTest, TheStoredStageIsKeptInsideTheStages)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    Sample();
    const std::string text = SavedText();
    // With two stages the highest number is 1, so a stored 9 is brought down to 1 and the load
    // still succeeds.
    ecotest::ReadDocumentText(ecotest::Replaced(text, "<settingnr.us>1<", "<settingnr.us>9<"));
    ASSERT_TRUE(o.Load(LoadSaveImpl::kVersion, false));
    EXPECT_EQ(o.GetSettingNr(), 1u);

    // No stage at all: nothing to switch to.
    std::string none = ecotest::Replaced(text, "<settingsvecsize.l>2<", "<settingsvecsize.l>0<");
    ecotest::ReadDocumentText(none);
    ASSERT_TRUE(o.Load(LoadSaveImpl::kVersion, false));
    EXPECT_EQ(o.GetSettingCount(), 0u);
    EXPECT_EQ(o.GetSettingNr(), 0u);
    const int32_t evaluations = Evaluations();
    // The stage number is 0 although no stage exists, so evaluating must stop before it uses that
    // number as an index.
    o.Evaluate();
    EXPECT_EQ(Evaluations(), evaluations);
}

// The stage's start money is given when a level file is loaded (a level begins); a save game
// goes on with the money it was saved with, as the economy's section read just before holds it.
TEST_F(ObjectivesTest, ASaveGameKeepsItsMoneyAndALevelFileGetsTheStartMoney)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    ObjectiveSetting first;
    first.weather.usemoney = true;
    first.weather.startmoney = 50000;
    o.GetSettings().push_back(first);
    o.SwitchSetting(0, true);
    // Set after the switch, so the saved amount is 52091 whatever the switch did, and it can be
    // told from the start money of 50000.
    ECOSIM().SetMoneyAccount(52091);
    ecotest::NewSaveDocument();
    ASSERT_TRUE(ECOSIM().Save(LoadSaveImpl::kVersion));
    ASSERT_TRUE(o.Save(0));
    const std::string text = ecotest::DocumentText();

    const struct
    {
        bool levelFile;
        int64_t money;
    } cases[] = {{false, 52091}, {true, 50000}};
    for (const auto& c : cases)
    {
        // Neither expected amount is 7, so the result must have come from loading.
        ECOSIM().SetMoneyAccount(7);
        ecotest::ReadDocumentText(text);
        // Tells the load whether a level begins or a saved game goes on. The text is the same in
        // both cases, so this flag alone makes the difference.
        XMLDOCUMENT().SetLoadingLevelFile(c.levelFile);
        // The economy comes first and restores 52091. The objectives then replace it with 50000
        // for a level file; in the opposite order the start money would be overwritten.
        ASSERT_TRUE(ECOSIM().Load(LoadSaveImpl::kVersion));
        ecotest::StartReading();
        ASSERT_TRUE(o.Load(LoadSaveImpl::kVersion, true));
        // The document is shared, so the flag is taken back before anything else is loaded from
        // it.
        XMLDOCUMENT().SetLoadingLevelFile(false);
        EXPECT_EQ(ECOSIM().GetMoneyAccount(), c.money) << c.levelFile;
        EXPECT_EQ(o.GetSettingNr(), 0u);
    }
}

TEST_F(ObjectivesTest, WithoutItsSectionLoadKeepsTheObjectives)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    Sample();
    const std::vector<ObjectiveSetting> before = o.GetSettings();
    // An empty document, which has no section for the objectives. Load reports success and leaves
    // the sample stages in place.
    ecotest::NewSaveDocument();
    ecotest::StartReading();
    EXPECT_TRUE(o.Load(LoadSaveImpl::kVersion, true));
    EXPECT_TRUE(o.GetSettings() == before);

    // In a running game the load starts from the default stage.
    shell::InGame() = true;
    ecotest::StartReading();
    EXPECT_TRUE(o.Load(LoadSaveImpl::kVersion, true));
    // One stage instead of the sample's two shows that the old mission was replaced and not kept.
    ASSERT_EQ(o.GetSettingCount(), 1u);
    EXPECT_EQ(o.GetSetting(0).objectives[0].object, u"missionbriefing>play");
}

TEST_F(ObjectivesTest, SavingLeavesItsSectionsWhenAValueCannotBeWritten)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    Sample();
    XmlDocument& document = ecotest::NewSaveDocument();
    // Builds part of the save in advance, down to one value of the second stage, so that saving
    // fails deep inside and not at the start.
    XmlNode* section = document.AddChild("objectives");
    XmlNode* stage = document.AddChild("s1", section);
    ASSERT_NE(document.AddValue("zoom", true, stage), nullptr);
    // The sections exist: they are entered, and writing "zoom" again fails.
    EXPECT_FALSE(o.Save(0));
    // Saving failed inside the second stage, yet both the stage's section and the one around it
    // have been closed.
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    // A value written now must land directly under the root. If a section were still open, it
    // would end up in there and the lookup below would miss it.
    EXPECT_TRUE(XMLDOCUMENT().WriteLong("after", 1));
    EXPECT_NE(document.GetRoot().GetEntries().count("after"), 0u);
}
