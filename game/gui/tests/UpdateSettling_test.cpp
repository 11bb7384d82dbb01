// Widgets whose last update changed nothing return early from the per-frame update until
// something changes; every kind of change made after such a quiet period must still show.
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/gui/TextObject2D.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Public: the table of changes below reaches the widgets through the fixture.
class UpdateSettling : public guitest::WidgetTest
{
public:
    // The base set-up has to run first, because the widgets below need its screen and its texture
    // source. Child positions are relative to the parent: the picture at 20 inside the panel at
    // 100 starts at pixel 120 of the 800 pixel wide screen.
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Both textures must be in the source before a widget asks for them, since an unknown name
        // is answered with null. The second one supplies a texture pointer that differs from the
        // icon's.
        textures.Add("icon", "gui", 16, 8);
        textures.Add("other", "gui", 8, 8);
        Layer* root = RootLayer();
        panel = root->CreateChildLayer(u"panel");
        panel->SetPixelPosition(100, 50);
        panel->SetPixelSize(400, 300);
        picture = panel->CreatePicture(u"pic");
        picture->SetPixelPosition(20, 30);
        picture->SetPixelSize(200, 100);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // picture that lacks its texture.
        ASSERT_TRUE(picture->SetTextureFile("icon", "gui"));
        button = panel->CreateTextButton(u"ok");
        button->SetPixelPosition(10, 200);
        button->SetPixelSize(100, 20);
        button->SetSourceText(u"OK");
        button->SetUseColorBackground(true);
        bar = panel->CreateScrollBar(u"list");
        bar->SetUseColorBackground(true);
        bar->SetAdjustment(0);
        bar->SetPixelPosition(10, 250);
        bar->SetPixelSize(200, 16);
        // The expected thumb position follows from this range and the width of 200. Two 16 pixel
        // ends and a 16 pixel thumb leave 152 pixels of travel, so position 50 of 100 puts the
        // thumb at 16 + 76 = 92.
        bar->SetThumbRange(0, 100);
    }

    // Frames with nothing happening until the GUI has settled.
    static void Quiet()
    {
        // A widget settles only after an update that found nothing to change, so the frame that
        // applies a change is not enough by itself.
        for (int frame = 0; frame < 4; ++frame)
            GUI().Update();
    }
    // How often the screen objects of the picture, the button's background and the scroll
    // bar's thumb were updated.
    std::array<uint32_t, 3> ScreenUpdates() const
    {
        // Only differences between two of these snapshots matter. Equal arrays mean that none of
        // the three objects was updated in between, whatever the absolute counts are.
        return {picture->GetGraphicObject()->GetUpdateCount(),
                button->GetBackground()->GetGraphicObject()->GetUpdateCount(), ThumbUpdates()};
    }
    uint32_t ThumbUpdates() const
    {
        // The text-button parts draw through their background picture.
        auto* thumb = dynamic_cast<TextButton*>(bar->GetPart(ScrollBar::PartThumb));
        // A thumb that is not a TextButton yields a constant 0 instead of a null dereference.
        return thumb ? thumb->GetBackground()->GetGraphicObject()->GetUpdateCount() : 0;
    }
    // Goes through Acquire, so it adds to the load count and gives null for a name that SetUp did
    // not add.
    NiTexture* Texture(const std::string& name) { return textures.Acquire(name, "gui"); }
    const GraphicObject2D& Quad() const { return *picture->GetGraphicObject(); }
    // Widened from 8 bits to int so that a failed comparison prints numbers instead of characters.
    std::array<int, 4> TextColour() const
    {
        uint8_t r, g, b, a;
        button->GetTextPart()->GetTextObject()->GetColor(r, g, b, a);
        return {r, g, b, a};
    }
    // Relative to the bar, not to the panel or the screen: with a width of 300 the right end is
    // expected at 300 - 16 = 284, without the bar's own offset of 10.
    int16_t PartX(int32_t part) const
    {
        int16_t x, y;
        bar->GetPart(part)->GetPixelPosition(x, y);
        return x;
    }

    // The widgets belong to the GUI and go with its shutdown in TearDown, so the fixture must not
    // delete them.
    Layer* panel = nullptr;
    Picture* picture = nullptr;
    TextButton* button = nullptr;
    ScrollBar* bar = nullptr;
};

// One row of the table: make alters a settled GUI and expectShown checks the screen objects one
// frame later. The name in what labels failures through SCOPED_TRACE.
struct Change
{
    const char* what;
    std::function<void(UpdateSettling&)> make;
    std::function<void(UpdateSettling&)> expectShown;
};
} // namespace

TEST_F(UpdateSettling, AQuietGUIUpdatesNoScreenObjectAgain)
{
    Quiet();
    // Taken after the quiet frames, so two further frames must leave all three counts untouched.
    // The checks below make sure that settling did not take the widgets off the screen or lose the
    // button's text.
    const auto settled = ScreenUpdates();
    GUI().Update();
    GUI().Update();
    EXPECT_EQ(ScreenUpdates(), settled);
    EXPECT_TRUE(Quad().IsOnScreen());
    EXPECT_EQ(button->GetTextPart()->GetTextObject()->GetText(), u"OK");

    // A hidden panel's widgets are hidden once and then left alone too.
    panel->SetVisible(false);
    // Hiding the panel is itself a change, so one frame has to reach the picture although it was
    // settled. After that the hidden widgets must settle again.
    GUI().Update();
    EXPECT_FALSE(Quad().IsOnScreen());
    Quiet();
    const auto hidden = ScreenUpdates();
    GUI().Update();
    EXPECT_EQ(ScreenUpdates(), hidden);
}

// Every change comes after a quiet period and must be on the screen objects after one frame.
TEST_F(UpdateSettling, EveryChangeAfterAQuietPeriodShowsInTheNextFrame)
{
    // The rows capture this by reference because it gets its value only when the linked texture
    // row runs, long after the lambdas were built. A copy would still be null in the checks.
    NiTexture* linked = nullptr;
    // The rows run in order on the same widgets and build on each other: the file row undoes the
    // linked texture, and the last four hide the panel, change it while hidden and show it again.
    // Moving or removing a row can break later ones.
    const std::vector<Change> changes = {
        {"picture texture offset",
         [](UpdateSettling& t) { t.picture->SetTextureOffset(0.25f, 0.5f); },
         [](UpdateSettling& t) { EXPECT_FLOAT_EQ(t.Quad().GetTextureOffset()[0], 0.25f); }},
        {"picture rotation", [](UpdateSettling& t) { t.picture->SetRotation(45.0f); },
         [](UpdateSettling& t) { EXPECT_NEAR(t.Quad().GetRotationDegrees(), 45.0f, 1e-3f); }},
        {"picture colour",
         [](UpdateSettling& t)
         {
             t.picture->SetUseColorBackground(true);
             t.picture->SetBackgroundColor(0.1f, 0.2f, 0.3f, 0.4f);
         },
         [](UpdateSettling& t) { EXPECT_FLOAT_EQ(t.Quad().GetColor()[2], 0.3f); }},
        {"picture moved", [](UpdateSettling& t) { t.picture->SetPixelPosition(60, 30); },
         [](UpdateSettling& t)
         { EXPECT_FLOAT_EQ(t.Quad().GetRelativePosition()[0], 160.0f / 800.0f); }},
        {"picture linked texture",
         [&linked](UpdateSettling& t)
         {
             // The call takes a texture here, which from then on is shown in place of the
             // picture's file.
             linked = t.Texture("other");
             t.picture->SetLinkedWidget(linked);
         },
         [&linked](UpdateSettling& t) { EXPECT_EQ(t.Quad().GetTexture(), linked); }},
        {"picture back to its file",
         [](UpdateSettling& t) { t.picture->SetTextureFile("icon", "gui"); },
         [&linked](UpdateSettling& t)
         {
             // Setting the file must displace the linked texture, so both the pointer and the file
             // name are checked.
             EXPECT_NE(t.Quad().GetTexture(), linked);
             EXPECT_EQ(t.Quad().GetTextureFileName(), "icon");
         }},
        {"button hovered", [](UpdateSettling& t) { t.button->OnMouseEnter(); },
         [](UpdateSettling& t)
         {
             EXPECT_EQ(
                 t.TextColour(),
                 (std::array<int, 4>{t.button->GetHighlightRed(), t.button->GetHighlightGreen(),
                                     t.button->GetHighlightBlue(), t.button->GetHighlightAlpha()}));
         }},
        {"button left", [](UpdateSettling& t) { t.button->OnMouseLeave(); },
         [](UpdateSettling& t) { EXPECT_EQ(t.button->GetCurrentCondition(), ButtonBase::Up); }},
        {"button text", [](UpdateSettling& t) { t.button->SetSourceText(u"Cancel"); },
         [](UpdateSettling& t)
         { EXPECT_EQ(t.button->GetTextPart()->GetTextObject()->GetText(), u"Cancel"); }},
        {"button disabled", [](UpdateSettling& t) { t.button->SetDisabled(true); },
         [](UpdateSettling& t)
         { EXPECT_EQ(t.button->GetCurrentCondition(), ButtonBase::Disabled); }},
        {"button background colour",
         [](UpdateSettling& t) { t.button->SetBackgroundColor(0.5f, 0.25f, 0.125f, 1.0f); },
         [](UpdateSettling& t)
         { EXPECT_FLOAT_EQ(t.button->GetBackground()->GetGraphicObject()->GetColor()[1], 0.25f); }},
        {"scroll bar position", [](UpdateSettling& t) { t.bar->SetThumbPos(50); },
         [](UpdateSettling& t) { EXPECT_EQ(t.PartX(ScrollBar::PartThumb), 16 + 76); }},
        {"scroll bar size", [](UpdateSettling& t) { t.bar->SetPixelSize(300, 16); },
         [](UpdateSettling& t) { EXPECT_EQ(t.PartX(ScrollBar::PartRight), 284); }},
        {"panel hidden", [](UpdateSettling& t) { t.panel->SetVisible(false); },
         [](UpdateSettling& t)
         {
             EXPECT_FALSE(t.Quad().IsOnScreen());
             EXPECT_FALSE(t.button->GetBackground()->GetGraphicObject()->IsOnScreen());
         }},
        {"changed while hidden",
         [](UpdateSettling& t) { t.picture->SetTextureOffset(0.75f, 0.0f); },
         [](UpdateSettling& t) { EXPECT_FALSE(t.Quad().IsOnScreen()); }},
        {"made while hidden", [](UpdateSettling& t) { t.panel->CreatePicture(u"late"); },
         [](UpdateSettling& t)
         {
             // Looked up by name because the picture was made inside the previous lambda, which
             // keeps no pointer to it. A failed ASSERT in a lambda leaves only that lambda, and
             // the loop goes on.
             auto* late = t.panel->GetPictures().FindByName(u"late");
             ASSERT_NE(late, nullptr);
             EXPECT_FALSE(late->GetGraphicObject()->IsOnScreen());
         }},
        {"panel shown", [](UpdateSettling& t) { t.panel->SetVisible(true); },
         [](UpdateSettling& t)
         {
             EXPECT_TRUE(t.Quad().IsOnScreen());
             // The offset was set while the panel was hidden. It must have been kept and reach the
             // screen object in the frame that shows the panel.
             EXPECT_FLOAT_EQ(t.Quad().GetTextureOffset()[0], 0.75f);
             auto* late = t.panel->GetPictures().FindByName(u"late");
             ASSERT_NE(late, nullptr);
             EXPECT_TRUE(late->GetGraphicObject()->IsOnScreen());
         }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        Quiet();
        // One more frame proves that the widgets are at rest. Without this check a change could
        // show merely because the widget was still being updated anyway.
        const auto settled = ScreenUpdates();
        GUI().Update();
        ASSERT_EQ(ScreenUpdates(), settled) << "not settled before the change";
        change.make(*this);
        // Exactly one frame: a change that needs a second one to show counts as a failure.
        GUI().Update();
        change.expectShown(*this);
    }
}
