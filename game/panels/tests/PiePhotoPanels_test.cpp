// The pie menu, the hunter overlay, the photo album and the pin board on their real layouts in a
// started game: the ring's buttons per folder and its angles, the actions on the selected
// object, the bars and the price label; the overlay's modes, crosshair and right-button
// handler; the album over a scratch "screenshots" folder with its tools; the board's limit,
// drops, files and the names its load/save screen may give.
#include "game/panels/GUIPhotoalbumImpl.h"
#include "game/panels/GUIPieMenuImpl.h"
#include "game/panels/GUIPinBoardImpl.h"
#include "game/panels/HuntermodeImpl.h"

#include "game/panels/tests/PanelTestSupport.h"

#include "game/construction/LinkedObjects.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/ImageTextureLoader.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GUIGraphicSystemImpl.h"
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/PieMenu.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/FrontEndImpl.h"
#include "game/hud/GUILoadSaveDialog.h"
#include "game/hud/LoadSaveScreen.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiSourceTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using paneltest::PanelUtf8;
using paneltest::Texts;

// Each test follows the same order: Select places an object and shows it in the object panel, the
// test adds the object's variables, and Pie().Show() then builds the ring, the bars and the price
// label from them. Variables added after Show would not be in the ring that is checked.
class PieMenuTest : public paneltest::PanelTest
{
protected:
    void SetUp() override
    {
        // PanelTest::SetUp writes the data types and points the definition store at the scratch
        // folder, so it has to run before Start, which reads both and starts the game that the pie
        // menu is initialised in.
        PanelTest::SetUp();
        Start();
        ASSERT_TRUE(Pie().Init());
        // The master camera keeps the followed object.
        Place(kCamera, "camera", "camera");
        CAMERASYSTEM().SetMaster(kCamera);
    }
    void TearDown() override
    {
        // The menu is shut down while its objects still exist, and the master goes back to 0
        // before PanelTest destroys all objects. Otherwise the camera system would keep the id of
        // an object that is gone.
        Pie().Exit();
        CAMERASYSTEM().SetMaster(0);
        PanelTest::TearDown();
    }
    // Far from the ids the tests give their own objects (7 up to the low hundreds). An object
    // placed as 900 would clash with the camera on which the observe test looks up INTERACTORID.
    static constexpr uint32_t kCamera = 900;
    static GUIPieMenuImpl& Pie() { return PIEMENU(); }
    // A placed object of the folder selected in the object panel.
    static std::shared_ptr<GameObject> Select(uint32_t id, const std::string& folder,
                                              const std::string& name = "thing")
    {
        auto object = Place(id, name, folder);
        // The pie menu works on the object the panel shows. An object made with Place alone is in
        // the world but leaves the selection where it was, which the tests use for linked and
        // neighbouring objects.
        OBJECTINFO().ShowObject(name, folder, false, id);
        return object;
    }
    // The ring's buttons as "name" or "name(disabled)".
    static std::vector<std::string> Buttons()
    {
        std::vector<std::string> names;
        PieMenu* ring = Pie().GetPieMenu();
        for (size_t i = 0; i < ring->GetItemCount(); ++i)
        {
            // Every item of the ring has to be a graphic button, since the cast's result is used
            // at once. The suffix for a disabled button is "(off)", so comparing with a plain name
            // such as "pick" also checks that the button is enabled.
            auto* button = dynamic_cast<GraphicButton*>(ring->GetItem(i));
            names.push_back(PanelUtf8(button->GetName()) + (button->IsDisabled() ? "(off)" : ""));
        }
        return names;
    }
    static std::pair<uint16_t, uint16_t> Angles()
    {
        uint16_t begin = 0, end = 0;
        Pie().GetPieMenu()->GetAngles(begin, end);
        return {begin, end};
    }
    // Calls the menu's handler directly, without a mouse press or release. The repeat count
    // therefore keeps growing over several calls until OnButtonReleased. A missing button fails
    // the test but only leaves this helper, and the test goes on after the call.
    static void Press(const std::string& action)
    {
        GraphicButton* button = Pie().FindButton(std::string("piemenulayer>PieMenu>") + action);
        ASSERT_NE(button, nullptr) << action;
        Pie().OnButton(button);
    }
    // A null widget counts as hidden, so a check for "not visible" also passes when the widget
    // does not exist.
    static bool Visible(GUIBase* widget) { return widget && widget->IsVisible(); }
    static float Width(GUIBase* widget)
    {
        float w = 0.0f, h = 0.0f;
        widget->GetSize(w, h);
        return w;
    }
};

TEST_F(PieMenuTest, EachFolderGetsItsActionsFilledUpToFiveWithTheirAngles)
{
    // The variables are split by type because each type has its own Add method on the object.
    struct Case
    {
        const char* folder;
        std::vector<std::pair<std::string, float>> floats;
        std::vector<std::pair<std::string, bool>> flags;
        std::vector<std::pair<std::string, int32_t>> longs;
        std::vector<std::string> buttons;
        std::pair<uint16_t, uint16_t> angles;
    };
    // Up to five places are filled with "empty"; the staff home has seven actions, so it gets no
    // filling and other angles. The "open" flag picks the opposite action: true offers "close",
    // false offers "open". A false "marketing" flag gives the fence nothing beyond "sell".
    const std::vector<Case> cases = {
        {"plant", {}, {}, {}, {"sell", "empty", "empty", "empty", "empty"}, {223, 38}},
        {"animalhome", {}, {}, {}, {"sell", "empty", "empty", "empty", "empty"}, {223, 38}},
        {"staffhome",
         {{"gene", 1.0f}, {"maxinfluenceradius", 50.0f}},
         {{"open", true}, {"foodproduction", true}},
         {},
         {"sell", "close", "go2staff", "foodproduction", "researchanimal", "decreasefield",
          "increasefield"},
         {260, 1}},
        {"service",
         {},
         {{"open", false}},
         {{"fee", 5}},
         {"sell", "open", "equalizeprices", "decreaseprice", "increaseprice"},
         {223, 38}},
        {"fence", {}, {{"marketing", false}}, {}, {"sell", "empty", "empty", "empty", "empty"},
         {223, 38}},
        {"animal", {}, {}, {}, {"sell", "pick", "observe", "empty", "empty"}, {223, 38}},
    };
    // Raised before use, so the first case gets 101. Objects of earlier cases stay placed until
    // TearDown, which is why no id may come twice.
    uint32_t id = 100;
    for (const Case& c : cases)
    {
        auto object = Select(++id, c.folder);
        for (const auto& [name, value] : c.floats)
            object->AddFloatVariable(name, value);
        for (const auto& [name, value] : c.flags)
            object->AddBoolVariable(name, value);
        for (const auto& [name, value] : c.longs)
            object->AddLongVariable(name, value);
        Pie().Show();
        EXPECT_EQ(Buttons(), c.buttons) << c.folder;
        EXPECT_EQ(Angles(), c.angles) << c.folder;
        EXPECT_TRUE(Visible(Pie().GetTextLayer())) << c.folder;
    }
    // A folder without actions: no buttons at all, the text layer stays hidden.
    Select(++id, "special");
    // The animal before this one left the text layer shown, so this Show has to hide it again and
    // not just leave it alone.
    Pie().Show();
    EXPECT_TRUE(Buttons().empty());
    EXPECT_FALSE(Visible(Pie().GetTextLayer()));
    EXPECT_TRUE(Visible(Pie().GetPieLayer()));
    Pie().Hide();
    EXPECT_FALSE(Visible(Pie().GetPieLayer()));
}

TEST_F(PieMenuTest, ObjectivesWithoutPieMenuOpenAnEmptyRingAndAGoneObjectHidesIt)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    // One entry with its pie menu switched off. The same ring is opened with the flag false and
    // then true, so the difference comes from the flag and not from the object.
    objectives.GetSettings().resize(1);
    objectives.GetSettings()[0].piemenu = false;
    auto object = Select(7, "plant");
    // The fee gives the price label something to show. That the label and its background still
    // stay empty and hidden proves that the setting switches off more than the buttons.
    object->AddLongVariable("fee", 3);
    Pie().Show();
    EXPECT_TRUE(Buttons().empty());
    EXPECT_FALSE(Visible(Pie().GetPriceBack()));
    EXPECT_TRUE(Pie().GetPriceText()->GetSourceText().empty());
    objectives.GetSettings()[0].piemenu = true;
    Pie().Show();
    EXPECT_EQ(Buttons().size(), 5u);
    // The objectives are shared by all tests, so the entry is taken out again.
    objectives.GetSettings().clear();

    // The menu is not told of the destruction. It finds out at its next Update, when the selected
    // id no longer leads to an object, and hides itself.
    GAMEOBJECTMANAGER().DestroyObject(7);
    Pie().Update(false);
    EXPECT_FALSE(Visible(Pie().GetPieLayer()));
}

TEST_F(PieMenuTest, ObserveIsDisabledInGroundModeAndTheRingComesBackAfterObserving)
{
    Select(9, "animal");
    Pie().Show();
    Press("observe");
    EXPECT_EQ(DIRECTCAMERACONTROLLER().GetFollowedObject(), 9u);
    EXPECT_TRUE(Pie().IsReopenPending());
    // Hiding must not drop the pending mark set by "observe": ShowIfObserving needs it to open the
    // ring again, and clears it, so that the ring comes back once per observation.
    Pie().Hide();
    Pie().ShowIfObserving();
    EXPECT_TRUE(Visible(Pie().GetPieLayer()));
    EXPECT_FALSE(Pie().IsReopenPending());
    bool found = false;
    // The observed id is kept twice, in the camera controller and as a variable of the master
    // camera's object. Both have to name the animal.
    EXPECT_EQ(GAMEOBJECTMANAGER().FindObject(kCamera)->FindULongVariable(INTERACTORID, found), 9u);
    Pie().StopObserving();
    EXPECT_EQ(DIRECTCAMERACONTROLLER().GetFollowedObject(), 0u);
    // "pick" stops the following too.
    DIRECTCAMERACONTROLLER().SetFollowedObject(9);
    Press("pick");
    EXPECT_EQ(DIRECTCAMERACONTROLLER().GetFollowedObject(), 0u);
}

TEST_F(PieMenuTest, HomeJumpsToTheLinkedBuildingAtTheNextTimerStepWithoutMovingTheRing)
{
    // Placed without being selected, so the panel stays on the keeper until the jump.
    auto home = Place(31, "keeperhouse", "staffhome");
    home->AddBoolVariable("building", true);
    Select(30, "staff", "keeper");
    LinkedObjects::Link(30, 31);
    Pie().Show();
    // A centre chosen by the test, so that a jump which places the ring anew would show up as
    // other coordinates below.
    Pie().GetPieMenu()->SetCenter(300, 200);
    Press("go2home");
    EXPECT_EQ(OBJECTINFO().GetObject(), 30u); // not yet: the button's handler still runs
    AdvanceTimers(0.1);
    EXPECT_EQ(OBJECTINFO().GetObject(), 31u);
    EXPECT_EQ(DIRECTCAMERACONTROLLER().GetFollowedObject(), 31u);
    uint16_t x = 0, y = 0;
    Pie().GetPieMenu()->GetCenter(x, y);
    EXPECT_EQ(x, 300u);
    EXPECT_EQ(y, 200u);
    EXPECT_FALSE(Pie().IsHoldPosition());
}

TEST_F(PieMenuTest, FeesStepWithinTheirLimitsAndFasterAfterTenRepeats)
{
    struct Case
    {
        int32_t fee, maximum, presses;
        const char* action;
        int32_t expected;
    };
    // The first two cases sit on a limit and stay there. In the last one the first press reaches
    // 20 and the eleven others, including those with the step of 2, must not pass it.
    const std::vector<Case> cases = {
        {0, 20, 1, "decreaseprice", 0},   {20, 20, 1, "increaseprice", 20},
        {5, 20, 1, "increaseprice", 6},   {5, 20, 2, "decreaseprice", 3},
        // Presses 10 and 11 step by 2: 0 + 9 + 2 + 2.
        {0, 40, 11, "increaseprice", 13}, {19, 20, 12, "increaseprice", 20},
    };
    uint32_t id = 20;
    for (const Case& c : cases)
    {
        auto object = Select(++id, "service");
        object->AddLongVariable("fee", c.fee);
        object->AddLongVariable("maxfee", c.maximum);
        Pie().Show();
        for (int32_t i = 0; i < c.presses; ++i)
            Press(c.action);
        bool found = false;
        EXPECT_EQ(object->FindLongVariable(FEE, found), c.expected) << c.fee << c.action;
        // The flag turns on with the tenth press of a series, the same press that first steps by
        // 2.
        EXPECT_EQ(Pie().IsFastRepeat(), c.presses >= 10);
        // The release ends the series. If the five presses of the first four cases were carried
        // along, the fifth press of the next case would already count as the tenth and step by 2.
        Pie().OnButtonReleased();
        EXPECT_EQ(Pie().GetRepeatCount(), 0);
        // The label follows the fee.
        EXPECT_EQ(PanelUtf8(Pie().GetPriceText()->GetSourceText()),
                  Texts("{Productprice}: ") + std::to_string(c.expected));
    }
}

TEST_F(PieMenuTest, InfluenceRadiusStaysBetweenFiveCellsAndItsMaximum)
{
    // The table is given in cells, so it holds whatever size the world gives a cell.
    const float cell = WORLD().GetCellSize();
    struct Case
    {
        float radius, maximum;
        const char* action;
        float expected;
    };
    // One press moves the radius by one cell and then limits it: 10 becomes 9 or 11, while 19.5
    // would become 20.5 and is held at the maximum of 20. At 5 cells the lower limit stops any
    // further decrease.
    const std::vector<Case> cases = {
        {5 * cell, 20 * cell, "decreasefield", 5 * cell},
        {10 * cell, 20 * cell, "decreasefield", 9 * cell},
        {19.5f * cell, 20 * cell, "increasefield", 20 * cell},
        {10 * cell, 20 * cell, "increasefield", 11 * cell},
    };
    uint32_t id = 40;
    for (const Case& c : cases)
    {
        auto object = Select(++id, "animaldevice");
        object->AddFloatVariable("influenceradius", c.radius);
        object->AddFloatVariable("maxinfluenceradius", c.maximum);
        Pie().Show();
        Press(c.action);
        bool found = false;
        EXPECT_FLOAT_EQ(object->FindFloatVariable(INFLUENCERADIUS, found), c.expected);
    }
}

TEST_F(PieMenuTest, CloseSwitchesToOpenAtTheNextTimerStepAndEqualizeCopiesTheFee)
{
    auto stand = Select(50, "service", "stand");
    stand->AddBoolVariable("open", true);
    stand->AddLongVariable("fee", 7);
    // The same name and folder as the selected stand, against object 52, which shares only the
    // folder. This pair shows that the fee goes to objects of the same kind and not to the whole
    // folder.
    auto same = Place(51, "stand", "service");
    same->AddLongVariable("fee", 2);
    auto other = Place(52, "kiosk", "service");
    other->AddLongVariable("fee", 2);
    Pie().Show();
    ASSERT_EQ(Buttons()[1], "close");
    Press("close");
    // The object's flag changes within the press, but the ring keeps its "close" button until the
    // timer step below. Code that reads the ring straight after a press still sees the old action.
    EXPECT_FALSE(stand->GetBoolVariable(OPEN));
    AdvanceTimers(0.1);
    EXPECT_EQ(Buttons()[1], "open");

    Press("equalizeprices");
    bool found = false;
    EXPECT_EQ(same->FindLongVariable(FEE, found), 7);
    EXPECT_EQ(other->FindLongVariable(FEE, found), 2);
}

TEST_F(PieMenuTest, TheRingStaysInsideTheCanvasWithTheTopLeftEdgesWinning)
{
    Select(60, "plant");
    Pie().Show();
    PieMenu* ring = Pie().GetPieMenu();
    float x0 = 0, y0 = 0, w = 0, h = 0;
    Pie().GetCanvas()->GetPosition(x0, y0);
    Pie().GetCanvas()->GetSize(w, h);
    // The radius is in the same relative units as the canvas, so it can be added to and taken from
    // the edges directly. A radius of zero would make the edge cases say nothing about the ring's
    // size.
    const float r = ring->GetRelativeRadius();
    ASSERT_GT(r, 0.0f);
    struct Case
    {
        float cx, cy, ex, ey;
    };
    // Asked to go to 0.99, the centre stops one radius before the right and bottom edges; asked to
    // go to 0, it stops one radius after the left and top ones.
    const std::vector<Case> cases = {
        {0.99f, 0.99f, x0 + w - r, y0 + h - r}, // past right and bottom
        {0.0f, 0.0f, x0 + r, y0 + r},           // past left and top
        {0.5f, 0.5f, 0.5f, 0.5f},               // inside: unmoved
    };
    for (const Case& c : cases)
    {
        ring->SetRelativeCenter(c.cx, c.cy);
        Pie().KeepInsideCanvas();
        float cx = 0, cy = 0;
        ring->GetRelativeCenter(cx, cy);
        EXPECT_NEAR(cx, c.ex, 0.01f);
        EXPECT_NEAR(cy, c.ey, 0.01f);
    }
    // A canvas narrower than the ring: it ends on the left edge.
    Pie().GetCanvas()->SetSize(r, h);
    // With a width of r the right edge asks for x0 + r - r = x0 and the left edge for x0 + r. Both
    // cannot hold, and the left one wins, so the ring hangs out on the right.
    ring->SetRelativeCenter(0.9f, 0.5f);
    Pie().KeepInsideCanvas();
    float cx = 0, cy = 0;
    ring->GetRelativeCenter(cx, cy);
    EXPECT_NEAR(cx, x0 + r, 0.01f);
}

TEST_F(PieMenuTest, BarsFollowTheirThresholdsAndAZeroMaximumHidesTheBar)
{
    using B = GUIPieMenuImpl;
    // The width of a bar at fraction 1. The fractions in the table are multiplied by it, so 0.3
    // stands for a width of about 0.02666.
    const float full = 0.0888672f;
    struct Case
    {
        const char* name;
        bool animal;
        std::vector<std::pair<std::string, float>> floats;
        std::vector<B::Bar> shown;
        std::vector<std::pair<B::Bar, float>> widths; // fractions of the full width
    };
    // At 0.3 an animal gets the negative scale and another object the average one. A satisfaction
    // of 0.01 is still drawn 0.04 wide. Stars and training count in sixths: four stars at
    // satisfaction 0.5 give a background of 4/6 with 2/6 positive and 2/6 negative, and level 3 of
    // 5 gives 3/6 on 5/6.
    const std::vector<Case> cases = {
        {"animal 0.3", true, {{"satisfaction", 0.3f}}, {B::DefScale, B::NegScale},
         {{B::NegScale, 0.3f}, {B::DefScale, 1.0f}}},
        {"other 0.3", false, {{"satisfaction", 0.3f}}, {B::DefScale, B::AverageScale},
         {{B::AverageScale, 0.3f}}},
        {"tiny", true, {{"satisfaction", 0.01f}}, {B::DefScale, B::NegScale},
         {{B::NegScale, 0.04f}}},
        {"full", true, {{"satisfaction", 1.0f}}, {B::DefScale, B::PosScale},
         {{B::PosScale, 1.0f}}},
        {"stars alone", false, {{"attractiveness", 3.0f}}, {B::DefStars, B::PosStars},
         {{B::DefStars, 0.5f}, {B::PosStars, 0.5f}}},
        {"stars 4 half", false, {{"attractiveness", 4.0f}, {"satisfaction", 0.5f}},
         {B::DefStars, B::NegStars, B::PosStars, B::DefScale, B::AverageScale},
         {{B::NegStars, 2.0f / 6}, {B::PosStars, 2.0f / 6}, {B::DefStars, 4.0f / 6}}},
        {"trained 3 of 5", false, {{"trainlevel", 3.0f}, {"maxtrainlevel", 5.0f}},
         {B::DefTrained, B::PosTrained}, {{B::PosTrained, 0.5f}, {B::DefTrained, 5.0f / 6}}},
        {"zero maxima", false, {{"attractiveness", 0.0f}, {"trainlevel", 1.0f},
                                {"maxtrainlevel", 0.0f}}, {}, {}},
    };
    uint32_t id = 70;
    for (const Case& c : cases)
    {
        auto object = Select(++id, "special");
        if (c.animal)
            object->AddBoolVariable("animal", true);
        for (const auto& [name, value] : c.floats)
            object->AddFloatVariable(name, value);
        Pie().Show();
        std::vector<B::Bar> shown;
        // The shown bars are gathered in the order of the enumeration, so the lists in the table
        // have to be written in that order too.
        for (size_t bar = 0; bar < B::BarCount; ++bar)
            if (Visible(Pie().GetBarPicture(bar)))
                shown.push_back(static_cast<B::Bar>(bar));
        EXPECT_EQ(shown, c.shown) << c.name;
        for (const auto& [bar, fraction] : c.widths)
            EXPECT_NEAR(Width(Pie().GetBarPicture(bar)), full * fraction, 1e-4f) << c.name;
    }
    // The hint: label, blank, percent digits and the percent text.
    auto object = Select(++id, "special");
    // The flag is needed here: the hint is read from the negative scale, and an object that is no
    // animal would show the average scale at 0.3. The fraction appears in the hint as the whole
    // number 30.
    object->AddBoolVariable("animal", true);
    object->AddFloatVariable("satisfaction", 0.3f);
    Pie().Show();
    EXPECT_EQ(PanelUtf8(Pie().GetBarPicture(B::NegScale)->GetHintText()),
              Texts("{Satisfaction} 30{Percent}"));
}

TEST_F(PieMenuTest, ThePriceLabelShowsTheFeeElseTheMoney)
{
    // The visitor has money but no fee, so the label falls back to the money, written without
    // digit grouping. The plant after it has neither, and must clear the text and hide the
    // background the visitor left behind.
    auto visitor = Select(80, "visitor");
    visitor->AddInt64Variable("money", 150000);
    Pie().Show();
    EXPECT_EQ(PanelUtf8(Pie().GetPriceText()->GetSourceText()), Texts("{Money}: 150000"));
    EXPECT_TRUE(Visible(Pie().GetPriceBack()));
    Select(81, "plant");
    Pie().Show();
    EXPECT_TRUE(Pie().GetPriceText()->GetSourceText().empty());
    EXPECT_FALSE(Visible(Pie().GetPriceBack()));
}

// ---- hunter overlay -------------------------------------------------------------------------

class HunterTest : public paneltest::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // Has to come before Start, which reads the definitions. A shot creates an object "bullet"
        // of the folder "special", and an empty list of variables is enough for that.
        Define("special", "bullet", "[Variables]\n");
        Start();
    }
    // Counts the bullets present in the world, not the shots. The numbers in a test therefore add
    // up from its first shot on.
    static int32_t Bullets() { return GAMEOBJECTMANAGER().CountObjects("bullet", "special"); }
    static void Right(int32_t kind)
    {
        // The event waits in the queue until Update hands it to the handlers. Press and release
        // each get their own Update, so a test can look at the state between the two.
        EVENTSYSTEM().QueueEvent(EventData{kind, KEY_MOUSE_RIGHT});
        EVENTSYSTEM().Update(0.04f);
    }
    // A right click: pressed, then released.
    static void RightClick()
    {
        Right(evtKeyPress);
        Right(evtKeyRelease);
    }
};

TEST_F(HunterTest, ModesShowTheirFramesAndOneReleaseFiresOneBullet)
{
    // The GUI's screen camera, as the game has it, for the crosshair to go on; gone again at the
    // end with what it holds of the device.
    ASSERT_EQ(GUIGRAPHICSYSTEM().GetCamera(), nullptr);
    GUIGRAPHICSYSTEM().Initialize();
    // A guard object, because a failed ASSERT leaves the test at once. Its destructor still takes
    // the camera down then, and it does so before TearDown runs.
    struct CameraGone
    {
        ~CameraGone() { GUIGRAPHICSYSTEM().Terminate(); }
    } cameraGone;
    HuntermodeImpl& hunter = HUNTERMODE();
    ASSERT_TRUE(hunter.Init());
    ASSERT_NE(hunter.GetCrosshair(), nullptr);
    // One digit per frame in the order anesthesia, photo, observer, so "001" means that the
    // observer frame alone is shown. Changing the mode has to hide the old frame as well as show
    // the new one.
    const auto frames = [&] {
        Layer* layer = hunter.GetLayer();
        std::string shown;
        for (const char16_t* name : {u"anesthesiamodeback", u"fotomodeback", u"observermodeback"})
            shown += layer->FindPicture(name)->IsVisible() ? "1" : "0";
        return shown;
    };
    hunter.SetMode(3);
    EXPECT_EQ(frames(), "001");
    hunter.SetMode(1);
    EXPECT_EQ(frames(), "100");
    EXPECT_TRUE(hunter.GetLayer()->IsVisible());
    EXPECT_TRUE(hunter.IsCrosshairOnScreen());
    // No object is aimed at here, so the crosshair starts with its "fail" texture.
    EXPECT_EQ(hunter.GetCrosshairTexture(), hunter.GetCrosshairFail());
    // On the GUI's screen root, whose bound (the drawing's test) now holds it.
    ASSERT_NE(GUIGRAPHICSYSTEM().GetCamera(), nullptr);
    NiNode* screenRoot = GUIGRAPHICSYSTEM().GetCamera()->GetRoot();
    EXPECT_EQ(hunter.GetCrosshair()->GetParent(), screenRoot);
    EXPECT_GT(screenRoot->GetWorldBound().m_fRadius, 0.0f);

    // Held: nothing; released: one bullet.
    Right(evtKeyPress);
    EXPECT_EQ(Bullets(), 0);
    Right(evtKeyRelease);
    EXPECT_EQ(Bullets(), 1);

    // The handlers are still registered after Leave, so it is the mode 0 that has to keep the next
    // press and release from firing.
    hunter.Leave();
    EXPECT_EQ(hunter.GetMode(), 0);
    EXPECT_FALSE(hunter.GetLayer()->IsVisible());
    EXPECT_FALSE(hunter.IsCrosshairOnScreen());
    Right(evtKeyPress);
    Right(evtKeyRelease);
    EXPECT_EQ(Bullets(), 1);

    // After Exit the handlers are gone by name: nothing answers the button any more.
    hunter.Exit();
    // Entering the mode again after Exit shows that the mode alone fires nothing. Without this
    // step the missing bullet could also be explained by the mode being 0.
    hunter.SetMode(1);
    Right(evtKeyPress);
    Right(evtKeyRelease);
    EXPECT_EQ(Bullets(), 1);
    EXPECT_FALSE(EVENTSYSTEM().UnregisterHandler("HuntermodeImpl::OnMouseRPress", evtKeyRelease));
    EXPECT_FALSE(EVENTSYSTEM().UnregisterHandler("HuntermodeImpl::OnUpdate", evtTimer));
    // The overlay is one shared object, so the mode set after Exit is taken back for the tests
    // that follow.
    hunter.Leave();
}

TEST_F(HunterTest, AStageAskingForBothModesEndsInTheHunterModeWithoutCycling)
{
    HuntermodeImpl& hunter = HUNTERMODE();
    ASSERT_TRUE(hunter.Init());
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    objectives.GetSettings().resize(1);
    objectives.GetSettings()[0].fotomode = true;
    objectives.GetSettings()[0].huntermode = true;
    // Both flags are set when the front end is left. The result has to be one settled mode, and 1
    // wins over the photo mode 2.
    FRONTEND().ExitPressed();
    EXPECT_EQ(hunter.GetMode(), 1);
    hunter.Leave();
    // Photo mode alone.
    objectives.GetSettings()[0].huntermode = false;
    hunter.SetMode(2);
    EXPECT_EQ(hunter.GetMode(), 2);
    hunter.Leave();
    objectives.GetSettings().clear();
    hunter.Exit();
}

// What lies under the screen centre: the crosshair turns for any object, a shot drops the hit
// object where it stands (the "dead" animation, held in its AI state) and the objectives learn
// its name; a photo keeps the last animation code per name.
TEST_F(HunterTest, TheAimedObjectTurnsTheCrosshairAndTakesTheShotOrThePhoto)
{
    HuntermodeImpl& hunter = HUNTERMODE();
    ASSERT_TRUE(hunter.Init());
    uint32_t aimed = 0;
    // The overlay keeps this function, which refers to the local variable. Each change of "aimed"
    // is seen at once, but the function has to be taken out before the test returns.
    hunter.SetAim([&] { return aimed; });
    const auto zebra = Place(70, "zebra", "animal");
    // The start values differ from what a shot writes, so each change can be seen: the target
    // animation goes from 110 to 200, the target state from 2 to 22 and the change flag from false
    // to true. The 117 is the code the first photo finds.
    zebra->AddAnimCodeVariable("animation", AnimCode(117));
    zebra->AddAnimCodeVariable("targetanim", AnimCode(110));
    zebra->AddLongVariable("aistatetarget", 2);
    zebra->AddBoolVariable("aistatechange", false);
    Place(71, "rock", "special");

    hunter.SetMode(1);
    // The rock comes first to show that the object need not be an animal. Aiming at 70 twice
    // checks that an unchanged aim keeps the "hit" texture. The list ends with 0, which the missed
    // shot below relies on.
    const struct
    {
        uint32_t aimed;
        bool hit;
    } steps[] = {{71, true}, {0, false}, {70, true}, {70, true}, {0, false}};
    for (const auto& step : steps)
    {
        aimed = step.aimed;
        hunter.OnUpdate(EventData{});
        EXPECT_EQ(hunter.GetAimedObject(), step.aimed);
        EXPECT_EQ(hunter.GetCrosshairTexture(),
                  step.hit ? hunter.GetCrosshairHit() : hunter.GetCrosshairFail())
            << step.aimed;
    }

    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    // The shared objectives may already hold names, so the test compares with the count found here
    // and not with zero.
    const size_t narcotized = objectives.GetNarcotized().size();
    // A miss fires a bullet and touches nothing.
    RightClick();
    EXPECT_EQ(Bullets(), 1);
    EXPECT_EQ(objectives.GetNarcotized().size(), narcotized);
    EXPECT_FALSE(zebra->GetBoolVariable(AISTATECHANGE));

    aimed = 70;
    RightClick();
    EXPECT_EQ(Bullets(), 2);
    bool found = false;
    EXPECT_EQ(zebra->FindAnimCodeVariable(TARGETANIM, found), 200);
    EXPECT_EQ(zebra->FindLongVariable(AISTATETARGET, found), 22);
    EXPECT_TRUE(zebra->GetBoolVariable(AISTATECHANGE));
    ASSERT_EQ(objectives.GetNarcotized().size(), narcotized + 1);
    EXPECT_EQ(objectives.GetNarcotized().back(), u"zebra");

    // Photo mode: no bullet; the same animal twice keeps the second code.
    hunter.SetMode(2);
    // The first photo stores 117 under "zebra" and the second, taken after the animation has
    // changed, replaces it with 202. The bullet count stays at the 2 of the hunter mode.
    RightClick();
    *zebra->FindAnimCodeVariable(ANIMATION) = AnimCode(202);
    RightClick();
    EXPECT_EQ(Bullets(), 2);
    ASSERT_EQ(objectives.GetPhotos().count(u"zebra"), 1u);
    EXPECT_EQ(objectives.GetPhotos().at(u"zebra"), 202);
    hunter.Leave();
    // Removes the function that refers to the local "aimed" before that variable goes out of
    // scope.
    hunter.SetAim({});
    hunter.Exit();
}

// ---- photo album and pin board ------------------------------------------------------------------

// Pictures as the album's loader gives them: a small texture for a file that starts like a PNG
// picture, none for anything else (the test device decodes no files).
class SignatureLoader : public ImageTextureLoader
{
public:
    NiPointer<NiTexture> LoadTexture(const std::string& path, bool, bool) const override
    {
        // The buffer starts as zeros, so a missing file or one shorter than four bytes does not
        // match the signature and gives no texture, without a check of the stream.
        char head[4] = {};
        std::ifstream(path, std::ios::binary).read(head, 4);
        if (std::string(head, 4) != "\x89PNG")
            return nullptr;
        // The picture itself is never decoded: every accepted file gives the same kind of 8 by 8
        // texture. The tests can check whether a photo has a texture and which widgets share it,
        // but not what it shows.
        NiPointer<NiPixelData> pixels = new NiPixelData(8, 8, PixelFormatDesc::RGBA32());
        return NiSourceTexture::CreateFromPixelData(pixels, TextureFormatPrefs());
    }
};

class AlbumTest : public paneltest::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        photos = fs::path(Folder()) / "screenshots";
        // Photos left in the scratch folder would change the counts and indexes the tests expect,
        // so each test starts with an empty folder.
        fs::remove_all(photos);
        fs::create_directories(photos);
        Start();
        Album().SetTextureLoader(std::make_unique<SignatureLoader>());
    }
    void TearDown() override
    {
        Album().Close();
        // The factory is static and outlives the board's screen. If it stayed, later tests would
        // get a dialog of this kind in place of the game's own.
        GUIPinBoardImpl::SetDialogFactory(nullptr);
        PanelTest::TearDown();
    }
    static GUIPhotoalbumImpl& Album() { return GUIPHOTOALBUM(); }
    static GUIPinBoardImpl& Board() { return GUIPINBOARD(); }
    // A real picture file (one of the game's flat textures) or damaged bytes.
    void Photo(const std::string& name, bool good = true) const
    {
        // The copy keeps its PNG bytes whatever name it gets, so "pic.bmp" made here still loads.
        // The album lists a file by its name, while the loader judges it by its content.
        if (good)
            fs::copy_file(hudtest::kData + "/cast/menu/msgbox_back.png", photos / name,
                          fs::copy_options::overwrite_existing);
        else
            std::ofstream(photos / name) << "not a picture";
    }
    // The album's name of a photo: its folder (relative to the working folder) and file name.
    static std::string PathOf(const std::string& name) { return "screenshots/" + name; }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& photo : Album().GetPhotos())
            names.push_back(fs::path(photo->path).filename().string());
        return names;
    }
    // The thumbnails' photo indexes ("-" hidden, "x" tied to none).
    static std::string Page()
    {
        // The indexes are written without separators, so the text is clear only for photos 0 to 9.
        // "0x2-" reads as photo 0, a row tied to no photo, photo 2 and a hidden row.
        std::string page;
        for (const auto& row : Album().GetThumbnails())
            for (Picture* thumbnail : row)
                page += !thumbnail->IsVisible() ? "-"
                        : thumbnail->GetUserData() == GUIPhotoalbumImpl::kNoPhoto
                            ? "x"
                            : std::to_string(thumbnail->GetUserData());
        return page;
    }
    // The row is counted on the screen. After scrolling or deleting, the same row holds another
    // photo.
    static Picture* Thumbnail(size_t row) { return Album().GetThumbnails()[row][0]; }
    static void Click(GraphicButton* tool)
    {
        // The whole course of a mouse click through the button's own methods, not a single fired
        // event.
        tool->OnMouseEnter();
        tool->OnLeftPressed(0, 0);
        tool->OnLeftReleased();
        tool->OnMouseLeave();
    }

    fs::path photos;
};

TEST_F(AlbumTest, ImageFilesAreRecognisedByTheirExactExtension)
{
    // The comparison is case-sensitive and looks at the last extension, so "a.b.png" counts and
    // "pic.JPG" does not. A name that is nothing but an extension is refused.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"a.jpg", true},   {"pic.png", true},  {"pic.bmp", true}, {"pic.tga", true},
        {"pic.dds", true}, {"a.b.png", true},  {".jpg", false},   {"pic.JPG", false},
        {"pic.gif", false}, {"picture", false}, {"pic.jpeg", false},
    };
    for (const auto& [path, image] : cases)
        EXPECT_EQ(ImageTextureLoader::IsImageFile(path), image) << path;
    // The album lists files whose names are longer than four characters (".jpg" is not).
    for (const auto& [name, image] : cases)
        Photo(name);
    Photo("x.png");
    Album().Open();
    // Sorted by name, with "a.b.png" before "a.jpg". "x.png" has five characters and is the
    // shortest kind of name that is listed.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.b.png", "a.jpg", "pic.bmp", "pic.dds",
                                                 "pic.png", "pic.tga", "x.png"}));
}

TEST_F(AlbumTest, PagesOfThumbnailsFollowTheScrollBar)
{
    ASSERT_TRUE(Album().IsInitialised());
    const size_t rows = Album().GetThumbnails().size();
    // The page texts and the scroll range below are worked out for four rows with one thumbnail
    // each.
    ASSERT_EQ(rows, 4u);
    for (int i = 0; i < 10; ++i)
        Photo("shot" + std::to_string(i) + ".png");
    // Neither this file nor the folder made next, whose name ends like a picture's, may be counted
    // among the photos.
    Photo("notes.txt");
    fs::create_directories(photos / "folder.png");
    Album().Open();
    EXPECT_TRUE(Album().GetLayer()->IsVisible());
    EXPECT_TRUE(Board().GetLayer()->IsVisible());
    ASSERT_EQ(Names().size(), 10u);
    EXPECT_EQ(Names()[0], "shot0.png");
    int32_t low = 0, high = 0;
    Album().GetScrollBar()->GetThumbRange(low, high);
    // The last position at which all rows are filled: 10 photos less 4 rows. At position 6 the
    // page shows photos 6 to 9.
    EXPECT_EQ(high, 6);
    EXPECT_EQ(Page(), "0123");
    Album().GetScrollBar()->SetThumbPos(6);
    Album().ShowPage();
    EXPECT_EQ(Page(), "6789");
    // The caption of a photo is its path without the extension.
    EXPECT_EQ(PanelUtf8(Album().GetPhotos()[6]->caption), PathOf("shot6"));

    // Two photos: two thumbnails hidden, range 0..0.
    Album().Close();
    for (int i = 2; i < 10; ++i)
        fs::remove(photos / ("shot" + std::to_string(i) + ".png"));
    // The folder is read again at each Open, so files removed while the album was closed are gone
    // from the list.
    Album().Open();
    EXPECT_EQ(Page(), "01--");
    Album().GetScrollBar()->GetThumbRange(low, high);
    EXPECT_EQ(high, 0);
}

TEST_F(AlbumTest, ToolsExcludeEachOtherAndARightClickEndsThem)
{
    Photo("shot0.png");
    Album().Open();
    Click(Album().GetFullScreenTool());
    EXPECT_TRUE(Album().IsFullScreenToolChecked());
    Click(Album().GetDeleteTool());
    EXPECT_TRUE(Album().IsDeleteToolChecked());
    EXPECT_FALSE(Album().IsFullScreenToolChecked());
    Click(Album().GetDeleteTool()); // a checked tool stays checked
    EXPECT_TRUE(Album().IsDeleteToolChecked());
    Click(Album().GetFullScreenTool());

    // Full screen: a click shows the picture, a click on it closes the view, the tool stays.
    Album().ThumbnailPressed(Thumbnail(0));
    EXPECT_TRUE(Album().GetFullScreenLayer()->IsVisible());
    // The large view borrows the thumbnail's texture; it does not load the file a second time.
    EXPECT_EQ(Album().GetFullScreenPicture()->GetLinkedTexture(),
              Thumbnail(0)->GetLinkedTexture());
    Album().GetFullScreenPicture()->FireEvent(GUIBase::EventLeftClick);
    EXPECT_FALSE(Album().GetFullScreenLayer()->IsVisible());
    EXPECT_TRUE(Album().IsFullScreenToolChecked());

    Album().GetBackground()->FireEvent(GUIBase::EventRightPressed);
    EXPECT_FALSE(Album().IsFullScreenToolChecked() || Album().IsDeleteToolChecked() ||
                 Album().IsPinToolChecked());
}

TEST_F(AlbumTest, DeletionNeedsAYesAndAFailedDeletionKeepsThePhoto)
{
    Photo("shot0.png");
    Photo("shot1.png");
    Photo("shot2.png");
    Album().Open();
    Click(Album().GetDeleteTool());
    // Empties the record of boxes shown so far, so that the count below belongs to this one press.
    TakeBoxes();

    // Answers have to be queued before the press, because the box is asked and answered inside
    // ThumbnailPressed.
    AnswerBoxes({7}); // No
    Album().ThumbnailPressed(Thumbnail(1));
    EXPECT_TRUE(fs::exists(photos / "shot1.png"));
    const std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(PathOf("shot1")), std::string::npos) << boxes[0];

    AnswerBoxes({6}); // Yes
    Album().ThumbnailPressed(Thumbnail(1));
    EXPECT_FALSE(fs::exists(photos / "shot1.png"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"shot0.png", "shot2.png"}));
    // The photos after the deleted one move up: row 1 now holds photo 1, which is shot2.png.
    EXPECT_EQ(Page(), "01--");

    // A file that cannot be deleted (here: a folder took its place) stays listed, and the
    // player is told.
    fs::remove(photos / "shot2.png");
    // The inner folder matters, since an empty folder could be removed like a file. One that holds
    // something cannot.
    fs::create_directories(photos / "shot2.png" / "inside");
    TakeBoxes();
    // Two boxes come up in this case: the question, answered with Yes, and then the notice of the
    // failure.
    AnswerBoxes({6, 1});
    Album().ThumbnailPressed(Thumbnail(1));
    EXPECT_EQ(Names(), (std::vector<std::string>{"shot0.png", "shot2.png"}));
    EXPECT_EQ(TakeBoxes().size(), 2u);
}

TEST_F(AlbumTest, AThumbnailWithoutPictureAnswersNoTool)
{
    Photo("a_good.png");
    Photo("b_broken.png", false);
    Photo("c_good.png");
    Album().Open();
    // The broken file stays in the list and keeps index 1, so c_good.png is photo 2 and not photo
    // 1. Its row is visible but tied to no photo, which is what makes the tools pass it by.
    EXPECT_EQ(Page(), "0x2-");
    Click(Album().GetDeleteTool());
    TakeBoxes();
    Album().ThumbnailPressed(Thumbnail(1));
    EXPECT_TRUE(TakeBoxes().empty());
    Click(Album().GetPinTool());
    Album().ThumbnailPressed(Thumbnail(1));
    EXPECT_TRUE(Board().GetPictures().empty());
    Album().ThumbnailPressed(Thumbnail(2));
    ASSERT_EQ(Board().GetPictures().size(), 1u);
    EXPECT_EQ(Board().GetPictures().begin()->first, PathOf("c_good.png"));
}

TEST_F(AlbumTest, TheBoardHoldsEachPhotoOnceUpToItsLimit)
{
    for (int i = 0; i < 7; ++i)
        Photo("shot" + std::to_string(i) + ".png");
    Album().Open();
    ASSERT_EQ(Board().GetMaxPictures(), 5u);
    Board().AddPicture(PathOf("shot0.png"), 0.1f, 0.5f, 0.1f, 0.1f, false);
    Board().AddPicture(PathOf("shot0.png"), 0.2f, 0.5f, 0.1f, 0.1f, false);
    Board().AddPicture(PathOf("missing.png"), 0.2f, 0.5f, 0.1f, 0.1f, false);
    // Of the three calls only the first pins something: the second names a photo that is already
    // there, the third a file that does not exist.
    EXPECT_EQ(PanelUtf8(Board().GetCountText()->GetSourceText()), "1/5");
    // Six more photos are offered to a board holding one. The first four fill it to 5 and the last
    // two are refused.
    for (int i = 1; i < 7; ++i)
        Board().AddPicture(PathOf("shot" + std::to_string(i) + ".png"), 0.1f, 0.5f, 0.1f, 0.1f,
                           false);
    EXPECT_EQ(Board().GetPictures().size(), 5u);
    EXPECT_EQ(PanelUtf8(Board().GetCountText()->GetSourceText()), "5/5");

    // The delete tool unpins a pressed picture.
    Click(Album().GetDeleteTool());
    // The press takes the picture off the board, so the pointer passed here should not be kept for
    // later use.
    Board().PicturePressed(Board().GetPictures().begin()->second);
    EXPECT_EQ(PanelUtf8(Board().GetCountText()->GetSourceText()), "4/5");

    // Closing with the board's exit button closes the album too; reopened, the board is empty.
    Board().GetExitButton()->FireEvent(GUIBase::EventLeftClick);
    EXPECT_FALSE(Album().GetLayer()->IsVisible());
    Album().Open();
    EXPECT_TRUE(Board().GetPictures().empty());
    EXPECT_EQ(PanelUtf8(Board().GetCountText()->GetSourceText()), "0/5");
}

TEST_F(AlbumTest, DroppedPicturesAreKeptInsideTheCanvas)
{
    Photo("shot0.png");
    Album().Open();
    float cx = 0, cy = 0, cw = 0, ch = 0;
    Board().GetCanvas()->GetPosition(cx, cy);
    Board().GetCanvas()->GetSize(cw, ch);
    const float w = 0.1f, h = 0.1f;
    struct Case
    {
        const char* name;
        float x, y, size;
        bool kept;
        float ex, ey;
    };
    const float bottom = cy + ch, right = cx + cw;
    // A picture is thrown away when its top is at or below the canvas's bottom edge; 0.01 higher
    // it is kept and pushed up until its lower edge fits. Sideways it is pushed in, from right -
    // 0.05 to right - 0.1. One wider than the canvas cannot fit and ends on the left edge.
    const std::vector<Case> cases = {
        {"top on the bottom edge", cx + 0.1f, bottom, w, false, 0, 0},
        {"a little higher", cx + 0.1f, bottom - 0.01f, w, true, cx + 0.1f, bottom - h},
        {"left of the canvas", cx - 0.05f, cy + 0.1f, w, true, cx, cy + 0.1f},
        {"above it", cx + 0.1f, cy - 0.05f, w, true, cx + 0.1f, cy},
        {"past the right", right - 0.05f, cy + 0.1f, w, true, right - w, cy + 0.1f},
        {"wider than the canvas", cx + 0.1f, cy + 0.1f, cw + 0.2f, true, cx, cy + 0.1f},
    };
    for (const Case& c : cases)
    {
        // The board takes a photo only once, so without this the next case would still find the
        // picture of the case before.
        Board().Clear();
        Board().AddPicture(PathOf("shot0.png"), c.x, c.y, c.size, h, false);
        ASSERT_EQ(Board().GetPictures().size(), 1u) << c.name;
        Picture* picture = Board().GetPictures().begin()->second;
        Board().PictureReleased(picture);
        ASSERT_EQ(Board().GetPictures().size(), c.kept ? 1u : 0u) << c.name;
        // A picture that was thrown away is no longer on the board, so its position is not read.
        if (!c.kept)
            continue;
        float x = 0, y = 0;
        picture->GetPosition(x, y);
        EXPECT_NEAR(x, c.ex, 1e-3f) << c.name;
        EXPECT_NEAR(y, c.ey, 1e-3f) << c.name;
    }
}

// The board's load/save screen as the player leaves it: the typed name and the folder shown.
class TypedNameScreen : public LoadSaveScreen
{
public:
    bool Build() override
    {
        layer = GUI().GetLayers().CreateWidget(u"boardfiles", nullptr);
        return layer != nullptr;
    }
    // Opening deselects the game, as the real dialog does, and that closes the album.
    void Open() override
    {
        // Counted in a static member, like the rest of the screen's state.
        ++opens;
        GUIPHOTOALBUM().Hide();
    }
    void Close() override {}
    // Only the first of the two folders is kept, the one for saving. GetCurrentFolder gives it
    // back whichever mode the screen is in.
    void SetFolders(const std::u16string& save, const std::u16string&) override { folder = save; }
    void SetLoadMode(bool load) override { loadMode = load; }
    bool IsLoadMode() const override { return loadMode; }
    void SetLevelFolderChosen(bool) override {}
    void SetFileName(const std::u16string& typed) override { name = typed; }
    std::u16string GetCurrentFolder() const override { return folder; }
    std::u16string GetFileNameWithExtension() const override
    {
        // A name may be typed with or without its extension: "myboard" and "myboard.ini" both give
        // "myboard.ini".
        return name.ends_with(u".ini") ? name : name + u".ini";
    }
    std::u16string GetCurrentExtension() const override { return u"ini"; }
    Layer* GetLayer() const override { return layer; }

    // Static, because the board owns the screen its factory makes, and the tests reach the state
    // through the class. The values outlast a test, so a test has to set what it reads.
    static inline Layer* layer = nullptr;
    static inline std::u16string folder, name;
    static inline bool loadMode = true;
    static inline int opens = 0;
};

// Where a widget's picture is drawn among the screen's 2D objects (later is on top); -1 when
// Opened over the game's panels, the album and the board are in front of them and draw their
// buttons and thumbnails over their own panels (a panel drawn last hides every button).
TEST_F(AlbumTest, OpenedOverTheGameTheToolsAndThumbnailsAreDrawnOverThePanels)
{
    Layer* game = GUI().GetLayers().CreateWidget(u"gamepanel", nullptr);
    ASSERT_NE(game, nullptr);
    Picture* gamePanel = game->CreatePicture(u"gamepanelback");
    ASSERT_NE(gamePanel, nullptr);
    gamePanel->SetPosition(0.0f, 0.0f);
    gamePanel->SetSize(1.0f, 1.0f);
    gamePanel->SetUseColorBackground(true);
    game->SetVisible(true);
    game->Update();
    // The panel covers the whole screen and is brought to the front before the album opens. Open
    // therefore has to raise its own layers, and the order in which they were created cannot make
    // the test pass.
    GUIScreen::RaiseLayer(game);
    Photo("shot0.png");
    Album().Open();

    // Index 0 is the frontmost layer: the board lies before the album, and both before the game's
    // panel.
    EXPECT_EQ(GUI().GetLayers().GetBase(0), Board().GetLayer());
    EXPECT_EQ(GUI().GetLayers().GetBase(1), Album().GetLayer());
    const ptrdiff_t under = hudtest::DrawIndex(gamePanel);
    const ptrdiff_t albumPanel = hudtest::DrawIndex(Album().GetBackground());
    const ptrdiff_t boardPanel =
        hudtest::DrawIndex(Board().GetLayer()->FindPicture(u"pinboardback1"));
    // A picture that is not drawn has the index -1. Without this check the comparisons below would
    // pass against a panel that is not on the screen.
    ASSERT_GE(under, 0);
    EXPECT_GT(albumPanel, under);
    EXPECT_GT(boardPanel, under);
    // Each button is compared with the panel of its own layer. Being above the other layer's panel
    // would not show that it can be seen.
    const struct
    {
        GraphicButton* button;
        ptrdiff_t panel;
    } buttons[] = {{Album().GetFullScreenTool(), albumPanel},
                   {Album().GetDeleteTool(), albumPanel},
                   {Album().GetPinTool(), albumPanel},
                   {Album().GetExitButton(), albumPanel},
                   {Board().GetLayer()->FindGraphicButton(u"loadpinboard"), boardPanel},
                   {Board().GetLayer()->FindGraphicButton(u"savepinboard"), boardPanel},
                   {Board().GetExitButton(), boardPanel}};
    for (const auto& [button, panel] : buttons)
    {
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(PanelUtf8(button->GetName()));
        ASSERT_NE(button->GetFace(), nullptr);
        // The right place in the order is not enough: the face also has to be visible and have a
        // texture.
        EXPECT_TRUE(button->GetFace()->GetGraphicObject()->IsVisible());
        EXPECT_NE(button->GetFace()->GetGraphicObject()->GetTexture(), nullptr);
        EXPECT_GT(hudtest::DrawIndex(button->GetFace()), panel);
    }
    ASSERT_EQ(Page(), "0---");
    EXPECT_GT(hudtest::DrawIndex(Thumbnail(0)), albumPanel);

    // A pinned photo lies over the board's panel too.
    Board().AddPicture(PathOf("shot0.png"), 0.25f, 0.5f, 0.1f, 0.125f, false);
    ASSERT_EQ(Board().GetPictures().size(), 1u);
    EXPECT_GT(hudtest::DrawIndex(Board().GetPictures().begin()->second), boardPanel);
    Album().Close();
    // The layer was made by this test and belongs to neither screen, so it is removed by hand.
    GUI().RemoveLayer(game);
}

TEST_F(AlbumTest, BoardsAreSavedAndLoadedThroughTheBoardsFolder)
{
    GUIPinBoardImpl::SetDialogFactory([] { return std::make_unique<TypedNameScreen>(); });
    // Start has already built the board with the game's own dialog. Initialising again after the
    // factory is set gives the board this screen, and the loader is put in again before photos are
    // read.
    ASSERT_TRUE(Album().Init());
    Album().SetTextureLoader(std::make_unique<SignatureLoader>());
    for (const char* name : {"shot0.png", "shot1.png", "shot2.png"})
        Photo(name);
    Album().Open();
    EXPECT_EQ(TypedNameScreen::folder, u"Init\\Pinboard");
    Board().AddPicture(PathOf("shot0.png"), 0.25f, 0.5f, 0.1f, 0.125f, false);
    // A third has no finite decimal form, so it shows how exactly positions are written. Six
    // digits give 0.333333, off by about 0.0000003, which is within the tolerance used below.
    Board().AddPicture(PathOf("shot1.png"), 1.0f / 3, 0.6f, 0.1f, 0.1f, false);

    fs::create_directories(fs::path(Folder()) / "Init" / "Pinboard");
    Board().SavePressed();
    EXPECT_FALSE(TypedNameScreen::loadMode);
    // The album and the board to be saved stay open under the dialog.
    EXPECT_TRUE(Album().GetLayer()->IsVisible());
    EXPECT_TRUE(Board().GetLayer()->IsVisible());
    EXPECT_EQ(Board().GetPictures().size(), 2u);
    // Set after the dialog has been opened, because SetFileName writes the same member and could
    // replace the name. The confirm event then makes the board ask the screen for name and folder.
    TypedNameScreen::name = u"myboard";
    TypedNameScreen::layer->FireEvent(GUIBase::EventConfirm);
    const fs::path file = fs::path(Folder()) / "Init" / "Pinboard" / "myboard.ini";
    ASSERT_TRUE(fs::exists(file));

    // Loading the saved board: the same pictures at the same places (six digits).
    Board().Clear();
    Board().LoadPressed();
    TypedNameScreen::name = u"myboard.ini";
    TypedNameScreen::layer->FireEvent(GUIBase::EventConfirm);
    ASSERT_EQ(Board().GetPictures().size(), 2u);
    float x = 0, y = 0;
    Board().GetPictures().at(PathOf("shot1.png"))->GetPosition(x, y);
    EXPECT_NEAR(x, 1.0f / 3, 1e-6f);
    EXPECT_NEAR(y, 0.6f, 1e-6f);

    // A deleted photo, a section without its numbers and one beyond the limit are skipped.
    Board().SetMaxPictures(2);
    std::ofstream(file) << "[" << PathOf("gone.png") << "]\nPosX=0.1\nPosY=0.5\nSizeX=0.1\nSizeY=0.1\n"
                        << "[" << PathOf("shot2.png") << "]\nPosX=0.1\nPosY=0.5\n"
                        << "[" << PathOf("shot1.png") << "]\nSizeY=0.1\nSizeX=0.1\nPosY=0.5\nPosX=0.2\n"
                        << "[" << PathOf("shot0.png") << "]\nPosX=0.1\nPosY=0.5\nSizeX=0.1\nSizeY=0.1\n";
    // Reads the path directly, without the dialog. Two of the four sections can be placed:
    // shot1.png, whose four keys stand in another order, and shot0.png. The limit of 2 is just
    // enough for them.
    Board().LoadBoard(file.string());
    EXPECT_EQ(Board().GetPictures().size(), 2u);
    EXPECT_EQ(Board().GetPictures().count(PathOf("shot2.png")), 0u);
    // The board is shared by the tests, and another one expects the usual limit of 5.
    Board().SetMaxPictures(5);

    // A refused name writes nothing and leaves the board as it is.
    TypedNameScreen::name = u"..\\..\\escape";
    Board().SavePressed();
    TypedNameScreen::layer->FireEvent(GUIBase::EventConfirm);
    // Two steps up from Init\Pinboard lead to the scratch folder itself, so this is where the file
    // would appear if the name were accepted.
    EXPECT_FALSE(fs::exists(fs::path(Folder()) / "escape.ini"));
}

// The board's own file dialog lists and names ".ini" files in the boards' folder, whichever way
// it opens.
TEST_F(AlbumTest, TheBoardsFileDialogTakesIniFilesOfTheBoardsFolder)
{
    // No factory is set in this test, so the board has the game's own dialog and the cast has to
    // succeed.
    auto* dialog = dynamic_cast<GUILoadSaveDialog*>(Board().GetDialog());
    ASSERT_NE(dialog, nullptr);
    // Spelt as the board names it, so that this is the folder the dialog finds.
    const fs::path boards = fs::path(Folder()) / "Init" / "Pinboard";
    // Boards saved earlier would change the file count below. Of the two files made here only
    // "old.ini" may be listed.
    fs::remove_all(boards);
    fs::create_directories(boards);
    std::ofstream(boards / "old.ini") << "[a]\n";
    std::ofstream(boards / "game.sav") << "";
    Album().Open();
    for (const bool load : {false, true})
    {
        SCOPED_TRACE(load ? "load" : "save");
        load ? Board().LoadPressed() : Board().SavePressed();
        EXPECT_TRUE(dialog->IsOpen());
        EXPECT_EQ(dialog->GetCurrentFolder(), u"Init\\Pinboard");
        EXPECT_EQ(dialog->GetCurrentExtension(), u"ini");
        EXPECT_EQ(dialog->GetFileList().size(), 1u);
        EXPECT_EQ(dialog->GetFileList().count(u"old.ini"), 1u);
        dialog->SetFileName(u"myboard");
        EXPECT_EQ(dialog->GetFileNameWithExtension(), u"myboard.ini");
        // Closed before the other mode is tried, so that each mode sets up folder, extension and
        // list by itself.
        dialog->Close();
    }
}

// The album's scroll bar comes to the front with each update of the GUI; the board's file
// dialog, opened over the album, is raised again after it and covers the bar.
TEST_F(AlbumTest, TheBoardsFileDialogStaysOverTheAlbumsScrollBar)
{
    auto* dialog = dynamic_cast<GUILoadSaveDialog*>(Board().GetDialog());
    ASSERT_NE(dialog, nullptr);
    Album().Open();
    Board().SavePressed();
    ASSERT_TRUE(dialog->IsOpen());
    ScrollBar* bar = Album().GetScrollBar();
    ASSERT_NE(bar, nullptr);
    // The bar's parts are graphic buttons with faces or text buttons with backgrounds.
    std::vector<Picture*> barFaces;
    for (size_t i = 0; i < bar->GetGraphicButtons().GetCount(); ++i)
        if (auto* part = dynamic_cast<GraphicButton*>(bar->GetGraphicButtons().GetBase(i)))
            barFaces.push_back(part->GetFace());
    for (size_t i = 0; i < bar->GetTextButtons().GetCount(); ++i)
        if (auto* part = dynamic_cast<TextButton*>(bar->GetTextButtons().GetBase(i)))
            barFaces.push_back(part->GetBackground());
    // Parts without a face or not drawn at present are left out, as they have no place in the
    // drawing order to compare.
    std::erase_if(barFaces, [](Picture* face)
                  { return !face || !face->GetGraphicObject()->IsVisible(); });
    ASSERT_FALSE(barFaces.empty()) << bar->GetGraphicButtons().GetCount() << " "
                                   << bar->GetTextButtons().GetCount() << " "
                                   << bar->IsVisibleInHierarchy();
    Picture* dialogBack = dialog->GetLayer()->FindPicture(u"loadsaveback");
    ASSERT_NE(dialogBack, nullptr);
    // Two frames, because the bar comes forward again with each update. A dialog raised once, at
    // its opening, could pass the first frame only by luck of the order.
    for (int frame = 0; frame < 2; ++frame)
    {
        // One frame: the GUI's update walk, then the board.
        GUI().Update();
        // Has to follow the GUI's update. Called before it, the bar would be raised last and lie
        // over the dialog.
        Board().KeepDialogInFront();
        const ptrdiff_t back = hudtest::DrawIndex(dialogBack);
        for (Picture* face : barFaces)
        {
            SCOPED_TRACE(PanelUtf8(face->GetName()));
            ASSERT_GE(hudtest::DrawIndex(face), 0);
            EXPECT_LT(hudtest::DrawIndex(face), back);
        }
        // Raising the dialog must keep its own order too: the accept button stays above the
        // dialog's background.
        EXPECT_GT(hudtest::DrawIndex(dialog->GetAcceptButton()->GetFace()), back);
    }
    dialog->Close();
    // With the dialog closed this call has nothing to raise and must not open it again.
    Board().KeepDialogInFront();
    EXPECT_FALSE(dialog->IsOpen());
}

TEST(PinBoardNames, OnlyPlainMappableNamesInTheBoardsFolderMakeAPath)
{
    const std::u16string folder = u"Init\\Pinboard";
    // An empty path means that the name is refused. Accepted names come back in Windows-1252, so
    // the accented letter becomes the single byte E9.
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"myboard.ini", "Init\\Pinboard\\myboard.ini"},
        {u"Zoo fotos.ini", "Init\\Pinboard\\Zoo fotos.ini"},
        {u"caf\u00e9.ini", "Init\\Pinboard\\caf\xe9.ini"},
        {u"\u4e2d.ini", ""},          // no Windows-1252 form
        {u"..\\evil.ini", ""},        // climbs out
        {u"sub/evil.ini", ""},        // separator
        {u"c:evil.ini", ""},          // drive
        {u"..", ""},
        {u"", ""},
        {u"a\u0001b.ini", ""},        // control character
        {u"wh?t.ini", ""},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(GUIPinBoardImpl::BoardPath(folder, name), path) << PanelUtf8(name);
    // The folder is checked as well as the name. Another folder is refused, while other letter
    // case and a forward slash are accepted and come back in the usual spelling.
    EXPECT_EQ(GUIPinBoardImpl::BoardPath(u"Init\\Other", u"myboard.ini"), "");
    EXPECT_EQ(GUIPinBoardImpl::BoardPath(u"init/pinboard", u"b.ini"), "Init\\Pinboard\\b.ini");
}

TEST(PinBoardSettings, MaxPicturesIsReadAsAnUnsignedShort)
{
    const fs::path file = fs::temp_directory_path() / "tamber_pinboard_settings.ini";
    // The expected value is an int so that -1 can mark a refusal. 65535 is the largest value that
    // fits and 65536 is refused, not wrapped to 0. A leading blank is skipped, and reading "3,9"
    // stops at the comma with 3.
    const std::vector<std::pair<std::string, int>> cases = {
        {"MaxPictures=12\n", 12}, {"MaxPictures=\n", -1},   {"MaxPictures= 7\n", 7},
        {"MaxPictures=65535\n", 65535}, {"MaxPictures=65536\n", -1}, {"MaxPictures=-3\n", -1},
        {"MaxPictures=x\n", -1},  {"Other=3\n", -1},        {"MaxPictures=3,9\n", 3},
    };
    for (const auto& [text, expected] : cases)
    {
        std::ofstream(file, std::ios::binary) << text;
        // The preset 5 has to survive a refused setting, so a caller can put its default in first
        // and ignore the failure.
        uint16_t value = 5;
        const bool read = GUIPinBoardImpl::ReadMaxPictures(file.string(), value);
        EXPECT_EQ(read, expected >= 0) << text;
        EXPECT_EQ(value, expected >= 0 ? expected : 5) << text;
    }
    // With the file gone, the last check covers a settings file that does not exist: it is refused
    // like a bad value.
    fs::remove(file);
    uint16_t value = 5;
    EXPECT_FALSE(GUIPinBoardImpl::ReadMaxPictures(file.string(), value));
}
} // namespace
