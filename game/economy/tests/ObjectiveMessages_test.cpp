// The objectives' stage messages, the tutorial arrow (hot spots, widget targets, sticky and
// blinking, its target forgotten with its widget) and the highlight of an open "Selection".
#include "engine/main/NiPixelData.h"
#include "engine/main/NiSourceTexture.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/LevelDescription.h"
#include "game/economy/tests/EconomyTestSupport.h"
#include "game/economy/tests/ObjectiveTestWorld.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/GraphicObject2D.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/shell/EventSystemImpl.h"
#include "platform/win32/MessageBox.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Textures by file name, each of its own pixel size.
class SizedTextures : public GraphicObject2D::TextureSource
{
public:
    // Only the name and the size matter to these tests, as the arrow takes its size on screen from
    // the texture.
    void Add(const std::string& fileName, uint32_t width, uint32_t height)
    {
        NiPointer<NiPixelData> pixels = new NiPixelData(width, height, PixelFormatDesc::RGBA32());
        m_Textures[fileName] = NiSourceTexture::CreateFromPixelData(pixels, TextureFormatPrefs());
    }
    NiTexture* Acquire(const std::string& fileName, const std::string&) override
    {
        // Returns null for a name that was not added. The map keeps its own reference to each
        // texture, so the raw pointer handed out does not have to keep it alive.
        const auto it = m_Textures.find(fileName);
        return it == m_Textures.end() ? nullptr : static_cast<NiTexture*>(it->second);
    }
    bool Ensure(const std::string& fileName, const std::string&) override
    {
        return m_Textures.count(fileName) != 0;
    }
    // Nothing to release, as the textures stay in the map.
    void Release(const std::string&, const std::string&) override {}

private:
    std::map<std::string, NiPointer<NiSourceTexture>> m_Textures;
};

// A language table file in UTF-16 with its byte-order mark.
void ObjectiveMessagesWriteTable(const fs::path& path, const std::u16string& rows)
{
    // The header sets four columns separated by tabs. The rows passed in follow that order and end
    // with a tab, which leaves their audio column empty.
    ecotest::WriteUtf16File(path.string(), u"folder\tlabel\ttextual\taudio\r\n" + rows);
}

// Fixture with a level of three stages and their texts, a texture for the arrow, and two layers
// whose buttons serve as arrow targets.
class ObjectiveMessages : public ecotest::EconomyTest
{
protected:
    void SetUp() override
    {
        EconomyTest::SetUp();
        textures.Add("arrow_down.png", 128, 64);
        GraphicObject2D::SetTextureSource(&textures);
        fs::create_directories("init");
        // Written before LoadArrowHotSpots reads it below. One arrow has two numbers, the other a
        // value that is no number, for the fallback to (0, 0).
        std::ofstream("init/arrowshotspot.ini")
            << "arrow_down.png=0.03125,0.08\r\nbroken.png=x\r\n";
        // The labels count from 1 and the stages from 0: stage 0 shows "Welcome to the zoo" and
        // stage 1 "Build a fence".
        ObjectiveMessagesWriteTable("text/level/tutorial_en.txt",
                   u"Objective\tSettingMessage1\tWelcome to the zoo\t\r\n"
                   u"Objective\tSettingMessage2\tBuild a fence\t\r\n"
                   u"Objective\tSettingMessage3\tWell done\t\r\n");
        ASSERT_TRUE(LANGUAGE().LoadFromDirectories(
            "en", {"text", std::string(TAMBER_TEST_DIR) + "/fixtures/text"}));

        // The big message box's layer with its next button, and a bar with one button.
        Layer* box = GUI().GetLayers().CreateWidget(u"MessageBoxBig", nullptr);
        next = box->CreateChildLayer(u"messageboxbig")->CreateGraphicButton(u"nextbutton");
        bar = GUI().GetLayers().CreateWidget(u"frontend", nullptr);
        bar->SetPosition(0.0f, 0.5f);
        bar->SetSize(0.5f, 0.5f);
        fence = bar->CreateGraphicButton(u"fence");
        fence->SetPosition(0.5f, 0.5f);
        fence->SetSize(0.2f, 0.1f);

        GameObjectivesImpl& objectives = GAMEOBJECTIVES();
        // The objectives are global, so whatever an earlier test left is dropped first.
        objectives.Reset(false);
        objectives.LoadArrowHotSpots();
        ASSERT_TRUE(objectives.Init());
        // One stage from Init and two appended ones make the three that the level texts are loaded
        // for.
        ASSERT_EQ(objectives.GetSettingCount(), 1);
        objectives.AppendSetting();
        objectives.AppendSetting();
        LEVELDESCRIPTION().Load("tutorial.krv", 3);
        // Boxes shown during the set-up must not be counted by a test's first call of Boxes.
        platform::ClearShownMessageBoxes();
    }
    void TearDown() override
    {
        // The objectives are reset while the widgets their arrow may point to still exist; the
        // layers are deleted after that.
        GAMEOBJECTIVES().Reset(false);
        LEVELDESCRIPTION().Clear();
        GUIImpl::DeleteAllLayers(GUI().GetLayers());
        GUI().DeleteQueuedWidgets();
        EVENTSYSTEM().Clear();
        // The texture source is a member of this fixture, so the global pointer to it must be
        // cleared before the fixture is destroyed.
        GraphicObject2D::SetTextureSource(nullptr);
        LANGUAGE().Load("en", std::string(TAMBER_TEST_DIR) + "/fixtures/text");
        LEVELEDITOR().SetActive(false);
        EconomyTest::TearDown();
    }
    static std::vector<std::string> Boxes()
    {
        // Copies the record before emptying it, so each call returns just the boxes shown since
        // the last one.
        const auto& shown = platform::ShownMessageBoxes();
        std::vector<std::string> boxes(shown.begin(), shown.end());
        platform::ClearShownMessageBoxes();
        return boxes;
    }
    static ObjectiveSetting& Stage(uint16_t index) { return GAMEOBJECTIVES().GetSettings()[index]; }

    SizedTextures textures;
    GraphicButton* next = nullptr;
    Layer* bar = nullptr;
    GraphicButton* fence = nullptr;
};

TEST_F(ObjectiveMessages, AnOrdinaryMessageShowsOncePerStageAndNeverForTheFirst)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    // The first stage has both the flag and a text, so the missing box comes from its position
    // alone.
    Stage(0).message = true;
    Stage(1).message = true;
    objectives.SwitchSetting(0, true);
    objectives.ShowStageMessage();
    objectives.ShowStageMessage();
    EXPECT_TRUE(Boxes().empty());

    objectives.SwitchSetting(1, true);
    objectives.ShowStageMessage();
    objectives.ShowStageMessage();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Message: Build a fence"});

    // Nothing while the level editor is open.
    objectives.Restart();
    objectives.SwitchSetting(1, true);
    LEVELEDITOR().SetActive(true);
    objectives.ShowStageMessage();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ObjectiveMessages, ATutorialTextShowsOnEveryEvaluation)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    // The first stage is used on purpose: unlike ordinary messages, a tutorial text shows there
    // too, and two calls give two boxes.
    Stage(0).tutorial = true;
    objectives.SwitchSetting(0, true);
    objectives.ShowStageMessage();
    objectives.ShowStageMessage();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Tutorial: Welcome to the zoo",
                                                 "Tutorial: Welcome to the zoo"}));
    // Without a recorded speech there is nothing to replay.
    EXPECT_FALSE(objectives.HasStageSpeech(0));
    // Index 3 is one past the last stage and gives false as well.
    EXPECT_FALSE(objectives.HasStageSpeech(3));
}

TEST_F(ObjectiveMessages, ArrowSitsAtItsPlaceWithTheTexturesPixelSize)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    ObjectiveSetting& stage = Stage(1);
    stage.arrow = true;
    stage.arrowname = "arrow_down.png";
    stage.arrowposx = 0.25f;
    stage.arrowposy = 0.75f;
    // Switching to the stage applies its arrow fields, so they are filled in before. Later changes
    // to them need a call of UpdateArrow.
    objectives.SwitchSetting(1, true);

    ASSERT_TRUE(objectives.IsArrowVisible());
    EXPECT_TRUE(objectives.GetArrowLayer()->IsVisible());
    Picture& arrow = *objectives.GetArrowPicture();
    EXPECT_EQ(arrow.GetTextureFileName(), "arrow_down.png");
    float x, y, w, h;
    arrow.GetPosition(x, y);
    arrow.GetSize(w, h);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.75f);
    // Sizes are fractions of a screen of 1024 by 768: 128 / 1024 = 0.125 and 64 / 768 for the
    // height.
    EXPECT_FLOAT_EQ(w, 0.125f);
    EXPECT_FLOAT_EQ(h, 64.0f / 768.0f);
    EXPECT_TRUE(arrow.IgnoresMouse());
    EXPECT_FALSE(arrow.IsMoveable());

    // It blinks while it shows.
    EventData tick;
    // Each call flips the picture, first off and then on. It has to end visible for the check
    // after the arrow is switched off.
    EXPECT_FALSE(objectives.TimedFading(tick));
    EXPECT_FALSE(arrow.IsVisible());
    objectives.TimedFading(tick);
    EXPECT_TRUE(arrow.IsVisible());

    // Switched off it hides and stops blinking; in the level editor it can be dragged.
    stage.arrow = false;
    objectives.UpdateArrow();
    // The layer is what gets hidden. The picture's own flag stays true, and the next fading call
    // no longer flips it.
    EXPECT_FALSE(objectives.GetArrowLayer()->IsVisible());
    objectives.TimedFading(tick);
    EXPECT_TRUE(arrow.IsVisible());
    stage.arrow = true;
    LEVELEDITOR().SetActive(true);
    // The editor's state is taken over by this call, so it comes after SetActive.
    objectives.UpdateArrow();
    EXPECT_TRUE(objectives.GetArrowLayer()->IsVisible());
    EXPECT_TRUE(arrow.IsMoveable());
    // Acts out a drag: the position is set first, then the moved event makes the objectives write
    // it back into the stage.
    arrow.SetPosition(0.5f, 0.125f);
    arrow.FireEvent(GUIBase::EventMoved);
    EXPECT_FLOAT_EQ(stage.arrowposx, 0.5f);
    EXPECT_FLOAT_EQ(stage.arrowposy, 0.125f);
}

TEST_F(ObjectiveMessages, AStickyArrowPutsItsHotSpotOnTheTargetsCentre)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    ObjectiveSetting& stage = Stage(1);
    stage.tutorial = true;
    stage.arrow = true;
    // A sticky arrow takes its place from its target and not from arrowposx and arrowposy, so it
    // needs a target before it can show.
    stage.arrowsticky = true;
    stage.arrowname = "arrow_down.png";
    objectives.SwitchSetting(1, true);
    // No target yet: no arrow.
    EXPECT_FALSE(objectives.IsArrowVisible());

    // Setting the target is followed by UpdateArrow, which places the arrow and shows it.
    objectives.SetArrowTarget(u"frontend>fence");
    ASSERT_EQ(objectives.GetArrowTarget(), fence);
    objectives.UpdateArrow();
    ASSERT_TRUE(objectives.GetArrowLayer()->IsVisible());
    float x, y;
    objectives.GetArrowPicture()->GetPosition(x, y);
    // The button spans (0.25, 0.75) to (0.35, 0.8) of the screen; hot spot (0.03125, 0.08).
    EXPECT_FLOAT_EQ(x, 0.25f + 0.05f - 0.03125f);
    // The button's position and size are fractions of its bar. Across: 0.5 * 0.5 = 0.25, plus half
    // the width of 0.1, gives the centre 0.3. Down: 0.5 + 0.5 * 0.5 = 0.75, plus half the height
    // of 0.05, gives 0.775. Less the hot spot, the arrow's corner lies at (0.26875, 0.695).
    EXPECT_FLOAT_EQ(y, 0.75f + 0.025f - 0.08f);

    // Hidden with its target and back with it.
    bar->SetVisible(false);
    // Only the layer around the button was hidden, so the visibility of the target's parents
    // counts too.
    objectives.UpdateArrow();
    EXPECT_FALSE(objectives.GetArrowLayer()->IsVisible());
    bar->SetVisible(true);
    objectives.UpdateArrow();
    EXPECT_TRUE(objectives.GetArrowLayer()->IsVisible());

    // An arrow that the hot-spot file does not list (or lists without numbers) points with its
    // top left corner.
    EXPECT_EQ(objectives.GetArrowHotSpot("missing.png"), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(objectives.GetArrowHotSpot("broken.png"), std::make_pair(0.0f, 0.0f));
    stage.arrowname = "missing.png";
    // The texture exists, so the fallback hot spot is what is tested here and not a missing
    // picture. The arrow's corner then lies on the button's centre, (0.3, 0.775).
    textures.Add("missing.png", 32, 32);
    objectives.UpdateArrow();
    objectives.GetArrowPicture()->GetPosition(x, y);
    EXPECT_FLOAT_EQ(x, 0.3f);
    EXPECT_FLOAT_EQ(y, 0.775f);
}

TEST_F(ObjectiveMessages, TargetsComeFromWidgetPathsAndGoWithTheirWidgets)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    Stage(0).tutorial = true;
    objectives.SwitchSetting(0, true);
    objectives.SetArrowTarget(u"MessageBoxBig>messageboxbig>nextbutton");
    EXPECT_EQ(objectives.GetArrowTarget(), next);
    // An unknown layer, an unknown button, a layer without a button, and an empty path. The first
    // one also shows that a failed look-up clears the target set before.
    for (const char16_t* path : {u"nolayer>fence", u"frontend>nobutton", u"frontend", u""})
    {
        objectives.SetArrowTarget(path);
        EXPECT_EQ(objectives.GetArrowTarget(), nullptr);
    }
    // Only tutorial stages take targets.
    Stage(0).tutorial = false;
    objectives.SetArrowTarget(u"frontend>fence");
    EXPECT_EQ(objectives.GetArrowTarget(), nullptr);
    Stage(0).tutorial = true;

    // Deleting the widget, or a layer holding it, forgets the target.
    objectives.SetArrowTarget(u"frontend>fence");
    ASSERT_EQ(objectives.GetArrowTarget(), fence);
    // Deletes a widget that is not the target, which must leave the target as it is.
    dynamic_cast<Layer*>(next->GetParent())->RemoveWidget(next);
    GUI().DeleteQueuedWidgets();
    EXPECT_EQ(objectives.GetArrowTarget(), fence);
    // The button goes with the bar that holds it. Once the queue is processed, bar and fence point
    // to deleted widgets and must not be used again.
    GUI().RemoveLayer(bar);
    GUI().DeleteQueuedWidgets();
    EXPECT_EQ(objectives.GetArrowTarget(), nullptr);
}

TEST_F(ObjectiveMessages, TheLastOpenSelectionIsHighlighted)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    const auto selection = [](const char16_t* object, bool forced)
    {
        Objective objective;
        objective.objectiv = u"Selection";
        objective.object = object;
        objective.forcereached = forced;
        return objective;
    };
    // "Done" is last in the list but already reached, which leaves "Zora" as the last open one.
    Stage(1).objectives = {selection(u"Leo", false), selection(u"Zora", false),
                           selection(u"Done", true)};
    objectives.SwitchSetting(1, true);
    EXPECT_EQ(GRAPHICSYSTEM().GetHighlightObject(), "Zora");

    Stage(1).objectives[1].objectivevisible = false;
    // Changing the field alone does not move the highlight; this call looks again and finds "Leo"
    // as the last open objective still visible.
    objectives.UpdateSelectionHighlight();
    EXPECT_EQ(GRAPHICSYSTEM().GetHighlightObject(), "Leo");
    // Stage 2 was appended in the set-up, before these objectives were given to stage 1, so it has
    // no selection and the highlight is emptied.
    objectives.SwitchSetting(2, true);
    EXPECT_EQ(GRAPHICSYSTEM().GetHighlightObject(), "");
}
} // namespace
