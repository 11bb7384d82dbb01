// The editor's stage panels over the objectives system: the stage list (rows for existing
// stages only, numbered from the scroll position, the current one checked, nine flags, new,
// insert and delete, the scroll rules), the camera path (capture and apply of the master
// camera's four vectors, enabled and smooth, moves up and down, the jump on the press) and the
// objectives editor (rows per objective, flags, value steps, the category and choice pop-ups,
// the arrow icons, the description, new objective), and how the three refresh one another.
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/LevelDescription.h"
#include "game/editor/LECameraImpl.h"
#include "game/editor/LEObjectivesImpl.h"
#include "game/editor/LESettingsImpl.h"
#include "game/editor/tests/EditorTestSupport.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/PopUpList.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using editortest::Click;
using Flag = LESettingsImpl::Flag;

class StagePanels : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        GAMEOBJECTIVES().BuildKindTable();
        GAMEOBJECTIVES().Reset(false);
        ASSERT_TRUE(Stages().Init());
        ASSERT_TRUE(Camera().Init());
        ASSERT_TRUE(Editor().Init());
    }
    void TearDown() override
    {
        Stages().Shutdown();
        Camera().Shutdown();
        Editor().Release();
        GAMEOBJECTIVES().Reset(false);
        CAMERASYSTEM().SetMaster(0);
        EditorTest::TearDown();
    }

    static LESettingsImpl& Stages() { return LESETTINGS(); }
    static LECameraImpl& Camera() { return LECAMERA(); }
    static LEObjectivesImpl& Editor() { return LEOBJECTIVES(); }
    static std::vector<ObjectiveSetting>& Settings() { return GAMEOBJECTIVES().GetSettings(); }

    // n stages, each with as many objectives as its index and its number in the arrow name.
    static void MakeStages(size_t n, uint16_t current = 0)
    {
        Settings().clear();
        for (size_t i = 0; i < n; ++i)
        {
            ObjectiveSetting setting;
            setting.arrowname = "stage" + std::to_string(i);
            for (size_t k = 0; k < i; ++k)
            {
                Objective objective;
                objective.objectiv = u"Cash";
                objective.value = static_cast<uint32_t>(100 * k);
                setting.objectives.push_back(objective);
            }
            Settings().push_back(setting);
        }
        if (n)
            GAMEOBJECTIVES().SwitchSetting(current, true);
    }
    static void ShowAll()
    {
        Stages().Show();
        Camera().Show();
        Editor().Show();
    }
    static std::vector<std::u16string> ShownNumbers()
    {
        std::vector<std::u16string> numbers;
        for (size_t row = 0; row < Stages().GetRowCount(); ++row)
            if (Stages().GetNumberButton(row)->IsVisible())
                numbers.push_back(Stages().GetNumberButton(row)->GetSourceText());
        return numbers;
    }
    static std::vector<size_t> CheckedRows()
    {
        std::vector<size_t> rows;
        for (size_t row = 0; row < Stages().GetRowCount(); ++row)
            if (Stages().GetNumberButton(row)->IsChecked())
                rows.push_back(row);
        return rows;
    }
    static void Choose(PopUpList& list, int32_t entry)
    {
        list.Open();
        list.GetScrollBar()->SetThumbPos(entry);
        list.OnEntryPressed(list.GetEntryButtons()[0]);
    }
};

TEST_F(StagePanels, ShortLayoutsAreRefused)
{
    // Each layout loses one row of one table; the panel would leave that row unreachable.
    struct Case
    {
        const char* file;
        std::u16string dropped; // the start of the dropped line
        bool (*init)();
    };
    const Case cases[] = {
        {"SettingsLayer.txt", u"TextButton|Settings|Setting_Zoom_5_0|", [] { return LESETTINGS().Init(); }},
        {"SettingsLayer.txt", u"Text|Settings|Setting_ArrowStickyIcon_5_0|", [] { return LESETTINGS().Init(); }},
        {"CameraLayer.txt", u"TextButton|Camera|Camera_Move_11_0|", [] { return LECAMERA().Init(); }},
        {"CameraLayer.txt", u"TextButton|Camera|Camera_Nr_0_0|", [] { return LECAMERA().Init(); }},
        {"objectivesettings.txt", u"Text_Vector||valuetext|", [] { return LEOBJECTIVES().Init(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::filesystem::path path = menu / c.file;
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::u16string text(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
        const std::u16string original = text;
        const size_t at = text.find(c.dropped);
        ASSERT_NE(at, std::u16string::npos);
        if (c.dropped.find(u"_Vector") != std::u16string::npos)
        {
            // The value texts stop one row short of the delete buttons.
            const size_t end = text.find(u"\r\n", at);
            std::u16string line = text.substr(at, end - at);
            line.replace(line.find(u"|1|8|"), 5, u"|1|7|");
            text.replace(at, end - at, line);
        }
        else
            text.erase(at, text.find(u"\r\n", at) + 2 - at);
        WriteLayout(c.file, text);
        EXPECT_FALSE(c.init());
        WriteLayout(c.file, original);
        EXPECT_TRUE(c.init());
    }
}

TEST_F(StagePanels, StageRowsFollowTheStagesTheScrollPositionAndTheCurrentStage)
{
    ASSERT_EQ(Stages().GetRowCount(), 6u);
    MakeStages(3, 1);
    ShowAll();
    EXPECT_EQ(ShownNumbers(), (std::vector<std::u16string>{u"1", u"2", u"3"}));
    EXPECT_EQ(CheckedRows(), std::vector<size_t>{1});
    EXPECT_FALSE(Stages().GetScrollBar()->IsVisible());
    EXPECT_TRUE(Stages().GetDeleteButton()->IsVisible());
    // Setting 0 has nothing to take over from.
    EXPECT_FALSE(Stages().GetFlagButton(LESettingsImpl::FlagTakeOver, 0)->IsVisible());
    EXPECT_FALSE(Stages().GetFlagIcon(LESettingsImpl::FlagTakeOver, 0)->IsVisible());
    EXPECT_TRUE(Stages().GetFlagButton(LESettingsImpl::FlagTakeOver, 1)->IsVisible());
    EXPECT_EQ(Stages().GetFlagIcon(LESettingsImpl::FlagTakeOver, 1)->GetSourceText(), u">");
    EXPECT_FALSE(Stages().GetFlagButton(LESettingsImpl::FlagZoom, 3)->IsVisible());
    // The flags read "X" where set.
    EXPECT_EQ(Stages().GetFlagButton(LESettingsImpl::FlagZoom, 0)->GetSourceText(), u"X");
    EXPECT_EQ(Stages().GetFlagButton(LESettingsImpl::FlagMessage, 0)->GetSourceText(), u"");

    // More stages than rows: the bar ranges over stages - rows and row 0 shows first + 1.
    MakeStages(9, 7);
    Stages().Refresh();
    ScrollBar* bar = Stages().GetScrollBar();
    int32_t low = -1, high = -1;
    bar->GetThumbRange(low, high);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(high, 3);
    bar->SetThumbPos(2);
    Stages().ScrollBarMoved();
    EXPECT_EQ(ShownNumbers().front(), u"3");
    EXPECT_EQ(ShownNumbers().size(), 6u);
    EXPECT_EQ(CheckedRows(), std::vector<size_t>{5});
    EXPECT_TRUE(Stages().GetFlagButton(LESettingsImpl::FlagTakeOver, 0)->IsVisible());
    // A position past the range is clamped, so that every stage keeps a row.
    bar->SetThumbPos(10);
    Stages().Refresh();
    EXPECT_EQ(bar->GetThumbPos(), 3);
    EXPECT_EQ(ShownNumbers().back(), u"9");
    // Back to fewer stages than rows: the bar hides and starts at 0 again.
    MakeStages(4, 0);
    Stages().Refresh();
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(bar->GetThumbPos(), 0);
    EXPECT_EQ(ShownNumbers().front(), u"1");

    // No stages: every row, the bar and "Del" hidden; "Del" does nothing.
    Settings().clear();
    Stages().Refresh();
    EXPECT_TRUE(ShownNumbers().empty());
    EXPECT_FALSE(Stages().GetDeleteButton()->IsVisible());
    Stages().DeletePressed();
    EXPECT_TRUE(Settings().empty());
}

TEST_F(StagePanels, AFlagClickMakesItsRowCurrentAndWritesThatStagesFlag)
{
    struct Case
    {
        Flag flag;
        bool ObjectiveSetting::*field;
    };
    const Case cases[] = {
        {LESettingsImpl::FlagEnable, &ObjectiveSetting::enabled},
        {LESettingsImpl::FlagTakeOver, &ObjectiveSetting::takeover},
        {LESettingsImpl::FlagArrow, &ObjectiveSetting::arrow},
        {LESettingsImpl::FlagPiemenu, &ObjectiveSetting::piemenu},
        {LESettingsImpl::FlagZoom, &ObjectiveSetting::zoom},
        {LESettingsImpl::FlagArrowSticky, &ObjectiveSetting::arrowsticky},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.flag));
        MakeStages(3, 0);
        ShowAll();
        const bool before = Settings()[2].*(c.field);
        TextButton* button = Stages().GetFlagButton(c.flag, 2);
        Click(button);
        EXPECT_EQ(GAMEOBJECTIVES().GetSettingNr(), 2);
        EXPECT_EQ(Settings()[2].*(c.field), !before);
        EXPECT_EQ(Settings()[0].*(c.field), before);
        EXPECT_EQ(button->GetSourceText(), before ? u"" : u"X");
        EXPECT_EQ(CheckedRows(), std::vector<size_t>{2});
    }

    // Message and tutorial exclude each other, whatever the clicked flag ends as.
    MakeStages(2, 0);
    ShowAll();
    Settings()[1].tutorial = true;
    Click(Stages().GetFlagButton(LESettingsImpl::FlagMessage, 1));
    EXPECT_TRUE(Settings()[1].message);
    EXPECT_FALSE(Settings()[1].tutorial);
    Click(Stages().GetFlagButton(LESettingsImpl::FlagMessage, 1));
    Settings()[1].tutorial = true;
    Stages().Refresh();
    Click(Stages().GetFlagButton(LESettingsImpl::FlagTutorial, 1)); // tutorial off
    EXPECT_FALSE(Settings()[1].tutorial);
    EXPECT_FALSE(Settings()[1].message);

    // Weather: set captures the world's money and ranges; unset keeps them.
    ECOSIM().SetMoneyAccount(123456);
    Click(Stages().GetFlagButton(LESettingsImpl::FlagWeather, 1));
    EXPECT_TRUE(Settings()[1].weather.useweather);
    EXPECT_EQ(Settings()[1].weather.startmoney, 123456);
    ECOSIM().SetMoneyAccount(5);
    Click(Stages().GetFlagButton(LESettingsImpl::FlagWeather, 1));
    EXPECT_FALSE(Settings()[1].weather.useweather);
    EXPECT_EQ(Settings()[1].weather.startmoney, 123456);
}

TEST_F(StagePanels, NewInsertAndDeleteLeaveTheExpectedStageCurrent)
{
    MakeStages(3, 1);
    ShowAll();
    Click(Stages().GetNewButton());
    ASSERT_EQ(Settings().size(), 4u);
    EXPECT_EQ(GAMEOBJECTIVES().GetSettingNr(), 3);
    EXPECT_EQ(Settings()[3].arrowname, "stage1"); // a copy of the current stage
    EXPECT_EQ(CheckedRows(), std::vector<size_t>{3});

    GAMEOBJECTIVES().SwitchSetting(2, true);
    Click(Stages().GetInsertButton());
    ASSERT_EQ(Settings().size(), 5u);
    EXPECT_EQ(GAMEOBJECTIVES().GetSettingNr(), 2);
    EXPECT_EQ(Settings()[2].arrowname, "stage2");
    EXPECT_EQ(Settings()[3].arrowname, "stage2");

    // A middle stage: its successor becomes current; the last: the new last.
    GAMEOBJECTIVES().SwitchSetting(1, true);
    Click(Stages().GetDeleteButton());
    EXPECT_EQ(Settings().size(), 4u);
    EXPECT_EQ(GAMEOBJECTIVES().GetSettingNr(), 1);
    EXPECT_EQ(Settings()[1].arrowname, "stage2");
    GAMEOBJECTIVES().SwitchSetting(3, true);
    Click(Stages().GetDeleteButton());
    EXPECT_EQ(Settings().size(), 3u);
    EXPECT_EQ(GAMEOBJECTIVES().GetSettingNr(), 2);
    EXPECT_EQ(CheckedRows(), std::vector<size_t>{2});
    // The only stage stays.
    MakeStages(1, 0);
    Stages().Refresh();
    Click(Stages().GetDeleteButton());
    EXPECT_EQ(Settings().size(), 1u);
    EXPECT_EQ(GAMEOBJECTIVES().GetSettingNr(), 0);
}

class CameraPath : public StagePanels
{
protected:
    void SetUp() override
    {
        StagePanels::SetUp();
        auto camera = std::make_shared<GameObject>("camera", "camera", false);
        camera->SetId(900);
        const std::pair<int32_t, const char*> vectors[] = {
            {TRANSLATION, "translation"}, {ROTATION, "rotation"}, {OFFSET, "offset"},
            {HEADING, "heading"}};
        for (const auto& [id, name] : vectors)
        {
            if (!camera->FindVec3Variable(id))
                camera->AddVec3Variable(name, std::vector<float>{0, 0, 0});
            ASSERT_NE(camera->FindVec3Variable(id), nullptr) << name;
        }
        ASSERT_TRUE(GAMEOBJECTMANAGER().AddObject(camera));
        CAMERASYSTEM().SetMaster(900);
        m_Camera = camera.get();
    }
    NiPoint3& Vector(int32_t id) { return *m_Camera->FindVec3Variable(id); }
    void Look(float x)
    {
        Vector(TRANSLATION) = NiPoint3(x, 1, 2);
        Vector(ROTATION) = NiPoint3(0, x, 0);
        Vector(OFFSET) = NiPoint3(0, 0, x);
        Vector(HEADING) = NiPoint3(x, x, 0);
    }
    GameObject* m_Camera = nullptr;
};

TEST_F(CameraPath, CapturedViewsComeBackOnThePressOfTheirNumber)
{
    MakeStages(2, 0);
    ShowAll();
    Look(10);
    Click(Camera().GetSaveButton());
    EXPECT_TRUE(Settings()[0].camera.setcamera);
    EXPECT_EQ(Settings()[0].camera.translation, NiPoint3(10, 1, 2));
    EXPECT_EQ(Settings()[0].camera.heading, NiPoint3(10, 10, 0));

    // Stage 1 has no view: its number only makes it current.
    Look(20);
    Camera().GetNumberButton(1)->OnLeftPressed(1, 1);
    EXPECT_EQ(GAMEOBJECTIVES().GetSettingNr(), 1);
    EXPECT_EQ(Vector(TRANSLATION), NiPoint3(20, 1, 2));
    EXPECT_EQ(CheckedRows(), std::vector<size_t>{1}); // the stage list follows
    // Stage 0's view is back on the press, before any release.
    Camera().GetNumberButton(0)->OnLeftPressed(1, 1);
    EXPECT_EQ(Vector(TRANSLATION), NiPoint3(10, 1, 2));
    EXPECT_EQ(Vector(ROTATION), NiPoint3(0, 10, 0));
    EXPECT_EQ(Vector(OFFSET), NiPoint3(0, 0, 10));

    // "New" inserts a copy in front of the current stage with the present view.
    Look(30);
    Click(Camera().GetInsertButton());
    ASSERT_EQ(Settings().size(), 3u);
    EXPECT_EQ(GAMEOBJECTIVES().GetSettingNr(), 0);
    EXPECT_EQ(Settings()[0].camera.translation, NiPoint3(30, 1, 2));
    EXPECT_EQ(Settings()[1].camera.translation, NiPoint3(10, 1, 2));

    // Without a master camera nothing is captured or applied.
    CAMERASYSTEM().SetMaster(0);
    Look(40);
    Click(Camera().GetSaveButton());
    EXPECT_EQ(Settings()[0].camera.translation, NiPoint3(30, 1, 2));
    LECameraImpl::ApplyCamera(0);
    EXPECT_EQ(Vector(TRANSLATION), NiPoint3(40, 1, 2));
}

TEST_F(CameraPath, SwitchesMovesAndTheRowsOfTheFirstAndLastStage)
{
    MakeStages(10, 0);
    ShowAll();
    // Stage 0 shows neither smooth, "S" nor "<"; the last screen row no ">".
    EXPECT_FALSE(Camera().GetSmoothButton(0)->IsVisible());
    EXPECT_FALSE(Camera().GetSmoothIcon(0)->IsVisible());
    EXPECT_FALSE(Camera().GetMoveButton(0)->IsVisible());
    EXPECT_TRUE(Camera().GetMoveButton(1)->IsVisible());
    EXPECT_TRUE(Camera().GetMoveButton(2)->IsVisible());
    EXPECT_FALSE(Camera().GetMoveButton(11)->IsVisible());
    EXPECT_FALSE(Camera().GetSetButton(0)->IsVisible());
    EXPECT_EQ(Camera().GetMoveButton(2)->GetSourceText(), u"<");

    Click(Camera().GetEnableButton(2));
    EXPECT_EQ(GAMEOBJECTIVES().GetSettingNr(), 2);
    EXPECT_TRUE(Settings()[2].camera.enabled);
    Click(Camera().GetSmoothButton(3));
    EXPECT_TRUE(Settings()[3].camera.smooth);
    EXPECT_EQ(Camera().GetSmoothButton(3)->GetSourceText(), u"X");

    // ">" on stage 2 and "<" on stage 3 swap the blocks there and back.
    Settings()[2].camera.translation = NiPoint3(2, 2, 2);
    const ObjectiveCamera two = Settings()[2].camera, three = Settings()[3].camera;
    Click(Camera().GetMoveButton(2 * 2 + 1));
    EXPECT_EQ(Settings()[3].camera, two);
    EXPECT_EQ(Settings()[2].camera, three);
    EXPECT_EQ(GAMEOBJECTIVES().GetSettingNr(), 3); // a move leaves the current stage
    Click(Camera().GetMoveButton(3 * 2));
    EXPECT_EQ(Settings()[2].camera, two);
    EXPECT_EQ(Settings()[3].camera, three);

    // Scrolled: the rows show later stages, and the moves act on them.
    Camera().GetScrollBar()->SetThumbPos(4);
    Camera().ScrollBarMoved();
    EXPECT_EQ(Camera().GetNumberButton(0)->GetSourceText(), u"5");
    EXPECT_TRUE(Camera().GetMoveButton(0)->IsVisible());
    Settings()[9].camera.translation = NiPoint3(9, 9, 9);
    const ObjectiveCamera nine = Settings()[9].camera;
    Click(Camera().GetMoveButton(5 * 2)); // "<" of stage 9
    EXPECT_EQ(Settings()[8].camera, nine);

    Settings().clear();
    Camera().Refresh();
    EXPECT_FALSE(Camera().GetDeleteButton()->IsVisible());
    EXPECT_FALSE(Camera().GetSaveButton()->IsVisible());
    EXPECT_FALSE(Camera().GetNumberButton(0)->IsVisible());
}

TEST_F(StagePanels, ObjectiveRowsEditTheCurrentStagesObjectives)
{
    MakeStages(4, 3); // stage 3 has three objectives
    ShowAll();
    const size_t rows = Editor().GetRowCount();
    ASSERT_EQ(rows, 8u);
    const auto shown = [](LEObjectivesImpl::Family family, size_t row)
    { return Editor().GetButton(family, row)->IsVisible(); };
    EXPECT_TRUE(shown(LEObjectivesImpl::Delete, 2));
    EXPECT_FALSE(shown(LEObjectivesImpl::Delete, 3));
    EXPECT_FALSE(Editor().GetText(LEObjectivesImpl::ValueText, 3)->IsVisible());
    EXPECT_EQ(Editor().GetText(LEObjectivesImpl::ValueText, 2)->GetSourceText(), u"200");
    EXPECT_EQ(Editor().GetArrowText()->GetSourceText(), u"stage3");
    int32_t low = -1, high = -1;
    Editor().GetObjectivesScroll()->GetThumbRange(low, high);
    EXPECT_EQ(high, 0);

    // Enabled and visible switch to their counterparts.
    EXPECT_TRUE(shown(LEObjectivesImpl::Enabled, 1));
    Click(Editor().GetButton(LEObjectivesImpl::Enabled, 1));
    EXPECT_FALSE(Settings()[3].objectives[1].objectiveenabled);
    EXPECT_TRUE(shown(LEObjectivesImpl::Disabled, 1));
    EXPECT_FALSE(shown(LEObjectivesImpl::Enabled, 1));
    Click(Editor().GetButton(LEObjectivesImpl::Visible, 0));
    EXPECT_FALSE(Settings()[3].objectives[0].objectivevisible);
    Click(Editor().GetButton(LEObjectivesImpl::Invisible, 0));
    EXPECT_TRUE(Settings()[3].objectives[0].objectivevisible);

    // Steps on the press and while held; below 0 the value reads negative.
    Editor().GetButton(LEObjectivesImpl::Increase, 1)->FireEvent(GUIBase::EventLeftPressed);
    Editor().GetButton(LEObjectivesImpl::Increase, 1)->FireEvent(GUIBase::EventLeftRepeat);
    EXPECT_EQ(Settings()[3].objectives[1].value, 102u);
    Editor().GetButton(LEObjectivesImpl::Decrease, 0)->FireEvent(GUIBase::EventLeftPressed);
    EXPECT_EQ(static_cast<int32_t>(Settings()[3].objectives[0].value), -1);
    EXPECT_EQ(Editor().GetText(LEObjectivesImpl::ValueText, 0)->GetSourceText(), u"-1");

    // Delete and new; the new objective is the default one.
    Click(Editor().GetButton(LEObjectivesImpl::Delete, 0));
    ASSERT_EQ(Settings()[3].objectives.size(), 2u);
    EXPECT_EQ(Settings()[3].objectives[0].value, 102u);
    EXPECT_FALSE(shown(LEObjectivesImpl::Delete, 2));
    Click(Editor().GetNewObjectiveButton());
    ASSERT_EQ(Settings()[3].objectives.size(), 3u);
    EXPECT_EQ(Settings()[3].objectives[2].objectiv, u"Animals");
    EXPECT_TRUE(shown(LEObjectivesImpl::Delete, 2));

    // A stage picked in the stage list brings its objectives.
    Click(Stages().GetNumberButton(1));
    EXPECT_TRUE(shown(LEObjectivesImpl::Delete, 0));
    EXPECT_FALSE(shown(LEObjectivesImpl::Delete, 1));
    EXPECT_EQ(Editor().GetArrowText()->GetSourceText(), u"stage1");

    // More objectives than rows: deleting at the end of a scrolled list clamps the position.
    for (int i = 0; i < 9; ++i)
        Click(Editor().GetNewObjectiveButton());
    Editor().GetObjectivesScroll()->SetThumbPos(2);
    Editor().ObjectivesScrolled();
    EXPECT_EQ(Editor().GetRowObjective(0), 2);
    Click(Editor().GetButton(LEObjectivesImpl::Delete, 7));
    EXPECT_EQ(Settings()[1].objectives.size(), 9u);
    EXPECT_EQ(Editor().GetObjectivesScroll()->GetThumbPos(), 1);

    // Without stages: no rows, new objective disabled.
    Settings().clear();
    Editor().Refresh();
    EXPECT_FALSE(shown(LEObjectivesImpl::Delete, 0));
    EXPECT_TRUE(Editor().GetNewObjectiveButton()->IsDisabled());
    EXPECT_EQ(Editor().GetArrowText()->GetSourceText(), u"");
}

TEST_F(StagePanels, CategoryAndChoicePopUpsStoreTheChosenKindAndObject)
{
    MakeStages(2, 1);
    ShowAll();
    PopUpList* categories = Editor().GetCategoryList(0);
    ASSERT_NE(categories, nullptr);
    ASSERT_EQ(categories->GetEntryCount(), 31u);

    // The button opens and closes its list without touching the objective.
    GraphicButton* button = Editor().GetButton(LEObjectivesImpl::Category, 0);
    Click(button);
    EXPECT_TRUE(categories->GetListLayer()->IsVisible());
    Click(button);
    EXPECT_FALSE(categories->GetListLayer()->IsVisible());
    EXPECT_EQ(Settings()[1].objectives[0].objectiv, u"Cash");

    // "Button" offers the widgets of the GUI as choices; "Timeout" offers none.
    GAMEOBJECTIVES().BuildButtonChoices();
    Choose(*categories, 15);
    Objective& objective = Settings()[1].objectives[0];
    EXPECT_EQ(objective.objectiv, u"Button");
    EXPECT_FALSE(objective.object.empty());
    EXPECT_EQ(objective.folder, objective.object);
    PopUpList* choices = Editor().GetChoiceList(0);
    ASSERT_GT(choices->GetEntryCount(), 2u);
    EXPECT_FALSE(Editor().GetButton(LEObjectivesImpl::Choice, 0)->IsDisabled());
    Choose(*choices, 2);
    EXPECT_EQ(objective.object, GAMEOBJECTIVES().GetObjectChoice(u"Button", 2));
    EXPECT_EQ(Editor().GetText(LEObjectivesImpl::ChoiceText, 0)->GetSourceText(), objective.object);

    Choose(*categories, 21);
    EXPECT_EQ(objective.objectiv, u"Timeout");
    EXPECT_TRUE(objective.folder.empty());
    EXPECT_TRUE(objective.object.empty());
    EXPECT_TRUE(Editor().GetButton(LEObjectivesImpl::Choice, 0)->IsDisabled());
    EXPECT_EQ(Editor().GetChoiceList(0)->GetEntryCount(), 0u);
}

TEST_F(StagePanels, ArrowIconsAreNamedFromTheSpecialFolder)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(guitest::WorkFolder()) / guitest::FreshFolder("special");
    fs::create_directories(folder / "sub.tga");
    for (const char* name : {"unif_arrow.tga", "Arrow_Left.TGA", "a.b.dds", "arrow_left.png",
                             "plain"})
        std::ofstream(folder / name) << "x";
    EXPECT_EQ(LEObjectivesImpl::CollectArrowNames(folder.string()),
              (std::set<std::string>{"a.b", "arrow_left", "plain"}));
    EXPECT_TRUE(LEObjectivesImpl::CollectArrowNames((folder / "missing").string()).empty());

    MakeStages(1, 0);
    Editor().SetArrowFolder(folder.string());
    ShowAll();
    PopUpList* arrows = Editor().GetArrowList();
    ASSERT_EQ(arrows->GetEntryCount(), 3u);
    EXPECT_FALSE(Editor().GetArrowButton()->IsDisabled());
    Choose(*arrows, 1);
    EXPECT_EQ(Settings()[0].arrowname, "arrow_left");
    EXPECT_EQ(Editor().GetArrowText()->GetSourceText(), u"arrow_left");
    Editor().SetArrowFolder((folder / "missing").string());
    Editor().Refresh();
    EXPECT_TRUE(Editor().GetArrowButton()->IsDisabled());
}

TEST_F(StagePanels, TheDescriptionShowsTheLevelsAndTheCurrentStagesText)
{
    MakeStages(2, 1);
    LEVELDESCRIPTION().Description() = u"A zoo.";
    ShowAll();
    EXPECT_EQ(Editor().GetLevelText()->GetSourceText(), u"A zoo.\n\n");
    EXPECT_EQ(Editor().GetOkLabel()->GetSourceText(), u"OK");
    LEVELDESCRIPTION().Description().clear();
}

TEST_F(StagePanels, ReloadedOrResetStagesReachTheOpenPanels)
{
    MakeStages(5, 4);
    ShowAll();
    EXPECT_EQ(ShownNumbers().size(), 5u);
    GAMEOBJECTIVES().Reset(true);
    EXPECT_EQ(ShownNumbers(), std::vector<std::u16string>{u"1"});
    Stages().Hide();
    Camera().Hide();
    Editor().Hide();
    EXPECT_FALSE(Stages().IsShown());
    EXPECT_FALSE(Editor().IsShown());
}
} // namespace
