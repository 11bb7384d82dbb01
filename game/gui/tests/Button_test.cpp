/*
 * Checks how buttons turn pointer calls into conditions, checked states, click events and the look
 * of their face. The tests call the mouse methods directly on a button made by the fixture, then
 * read the condition and the texture or colour of the face's quad. Each state has its own texture
 * name, so the name on the quad tells which state is shown. Radio exclusion is tested over graphic
 * and text buttons in two layers.
 */
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/TextButton.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Every test starts with a fresh push button in the root layer, with five state textures and one
// update behind it.
class Buttons : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        root = RootLayer();
        button = root->CreateGraphicButton(u"button");
        button->SetPixelPosition(10, 20);
        button->SetPixelSize(64, 32);
        // In the order of the state numbers 0 to 4: up, up touched, down, down touched, disabled.
        const char* names[] = {"b_up", "b_upt", "b_down", "b_downt", "b_dis"};
        for (int state = 0; state < 5; ++state)
        {
            // The texture has to exist first, because SetStateTexture returns false for one that
            // is not known.
            textures.Add(names[state], "gui", 8, 8);
            ASSERT_TRUE(button->SetStateTexture(state, names[state], "gui"));
        }
        button->Update();
    }

    // Click: enter, press, release, leave as the GUI sends them.
    static void Click(GUIBase* target)
    {
        // No leave is sent, so the target still counts as touched afterwards; tests that need the
        // untouched state call OnMouseLeave themselves.
        target->OnMouseEnter();
        target->OnLeftPressed(1, 1);
        target->OnLeftReleased();
    }
    std::string Face() const { return button->GetFace()->GetGraphicObject()->GetTextureFileName(); }

    Layer* root = nullptr;
    GraphicButton* button = nullptr;
};
} // namespace

// A click counts on release, and only while the pointer is on the button.
TEST_F(Buttons, PushButtonStatesFollowTheMouse)
{
    int clicks = 0;
    button->AddEventHandler(GUIBase::EventLeftClick, [&] { ++clicks; });
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::Up);
    EXPECT_EQ(Face(), "b_up");
    button->OnMouseEnter();
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::UpTouched);
    EXPECT_EQ(Face(), "b_upt");
    button->OnLeftPressed(1, 1);
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::DownTouched);
    EXPECT_EQ(Face(), "b_downt");
    button->OnLeftReleased();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::UpTouched);

    // Pressed, pointer off (the GUI keeps the press while the pointer is held elsewhere).
    button->OnLeftPressed(1, 1);
    // Leaving while pressed shows Up and not Down, and the release that follows must not count as
    // a click.
    button->OnMouseLeave();
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::Up);
    button->OnLeftReleased();
    EXPECT_EQ(clicks, 1);
    // The face follows the button's place every frame.
    int16_t x, y;
    button->GetFace()->GetPixelPosition(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    uint16_t w, h;
    // The size is that of the 8 x 8 texture and not the button's 64 x 32 pixels.
    button->GetTextureSize(w, h);
    EXPECT_EQ(w, 8);
}

// Each click flips the checked state. While checked, the button rests in Down, or DownTouched
// under the pointer, in place of Up and UpTouched.
TEST_F(Buttons, ToggleButtonsShowTheirCheckedStateAsPressed)
{
    button->SetButtonType(ButtonBase::TypeToggle);
    Click(button);
    EXPECT_TRUE(button->IsChecked());
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::DownTouched);
    button->OnMouseLeave();
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::Down);
    Click(button);
    EXPECT_FALSE(button->IsChecked());
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::UpTouched);
    button->OnMouseLeave();
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::Up);

    // A push button flips "checked" too but does not show it.
    button->SetButtonType(ButtonBase::TypePush);
    button->SetChecked(true);
    Click(button);
    EXPECT_FALSE(button->IsChecked());
}

// Exclusion spans both button classes but stops at the layer: a click in root leaves the child
// layer's button alone.
TEST_F(Buttons, RadioButtonsOfALayerExcludeEachOther)
{
    GraphicButton* first = root->CreateGraphicButton(u"first");
    TextButton* second = root->CreateTextButton(u"second");
    GraphicButton* third = root->CreateGraphicButton(u"third");
    Layer* other = root->CreateChildLayer(u"other");
    TextButton* elsewhere = other->CreateTextButton(u"elsewhere");
    // The casts give the list one element type; the two button classes would not deduce to one.
    for (ButtonBase* b : {static_cast<ButtonBase*>(first), static_cast<ButtonBase*>(second),
                          static_cast<ButtonBase*>(third), static_cast<ButtonBase*>(elsewhere)})
        b->SetButtonType(ButtonBase::TypeRadio);
    // Checked beforehand, so that a click in root clearing it by mistake would show.
    elsewhere->SetChecked(true);
    bool checkedInHandler = false;
    // The handler has to see the new state already, so the check must be set before the event
    // fires.
    second->AddEventHandler(GUIBase::EventLeftClick,
                            [&] { checkedInHandler = second->IsChecked(); });
    Click(first);
    EXPECT_TRUE(first->IsChecked());
    Click(second);
    EXPECT_TRUE(checkedInHandler);
    EXPECT_FALSE(first->IsChecked());
    EXPECT_TRUE(second->IsChecked());
    EXPECT_FALSE(third->IsChecked());
    // Unlike a toggle button, a checked radio button stays checked when clicked again.
    Click(second);
    EXPECT_TRUE(second->IsChecked());
    EXPECT_TRUE(elsewhere->IsChecked());

    root->UncheckAllButtons();
    EXPECT_FALSE(second->IsChecked());
}

// Every event number has a handler that writes it down, so an empty string proves that nothing at
// all was fired.
TEST_F(Buttons, DisabledButtonsIgnoreThePointerButStillRepeat)
{
    std::string events;
    // The number is captured by value because the loop changes it; the string is shared by
    // reference.
    for (int32_t e = 0; e < GUIBase::kEventCount; ++e)
        button->AddEventHandler(e, [&events, e] { events += std::to_string(e) + " "; });
    button->SetDisabled(true);
    button->Update();
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::Disabled);
    EXPECT_EQ(Face(), "b_dis");
    Click(button);
    button->OnMouseLeave();
    button->OnRightPressed(1, 1);
    button->OnMiddlePressed(1, 1);
    EXPECT_EQ(events, "");
    EXPECT_FALSE(button->HasFocus());
    // The repeat call is the one that still gets through, as event 9.
    button->OnLeftRepeat(1, 1);
    EXPECT_EQ(events, "9 ");
}

TEST_F(Buttons, StateVertexColoursTintTheFace)
{
    button->SetUseVertexColor(true);
    button->SetStateVertexColor(ButtonBase::Down, 0.7f, 0.6f, 0.5f, 0.4f);
    button->Update();
    // The reference is used again after the state change, so the face has to keep the same quad
    // object.
    const GraphicObject2D& quad = *button->GetFace()->GetGraphicObject();
    EXPECT_FLOAT_EQ(quad.GetColor()[0], 1.0f); // state up: the default 1.0
    // Held down with the pointer off the button (the press came without the pointer).
    button->OnLeftPressed(1, 1);
    // Without a preceding enter the press gives Down and not DownTouched, and the colour changes
    // without another Update.
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::Down);
    EXPECT_FLOAT_EQ(quad.GetColor()[0], 0.7f);
    EXPECT_FLOAT_EQ(quad.GetColor()[3], 0.4f);
    float r, g, b, a;
    button->GetStateVertexColor(ButtonBase::Down, r, g, b, a);
    EXPECT_FLOAT_EQ(g, 0.6f);
}

// A new offset for the state already shown is only stored. Entering and leaving goes through
// UpTouched back to Up, which applies it.
TEST_F(Buttons, StateTextureOffsetsWaitForTheNextStateChange)
{
    button->SetStateTextureOffset(ButtonBase::Up, 0.5f, 0.25f);
    button->Update();
    const GraphicObject2D& quad = *button->GetFace()->GetGraphicObject();
    EXPECT_FLOAT_EQ(quad.GetTextureOffset()[0], 0.0f);
    button->OnMouseEnter();
    button->OnMouseLeave();
    EXPECT_FLOAT_EQ(quad.GetTextureOffset()[0], 0.5f);
    EXPECT_FLOAT_EQ(quad.GetTextureOffset()[1], 0.25f);

    // An unknown texture keeps the face's current one.
    EXPECT_FALSE(button->SetStateTexture(ButtonBase::UpTouched, "nothing", "gui"));
    EXPECT_FALSE(button->SetStateTexture(ButtonBase::UpTouched, "", "gui"));
    // The face stays at b_up and not b_upt, so the refused calls also took away the texture this
    // state had before.
    button->OnMouseEnter();
    EXPECT_EQ(Face(), "b_up");
}

TEST_F(Buttons, StatesOutsideTheTableAreIgnored)
{
    // Emptied first, so that the message found below comes from this test.
    guitest::ResetLogs();
    button->SetStateVertexColor(5, 0.1f, 0.1f, 0.1f, 0.1f);
    button->SetStateVertexColor(-1, 0.1f, 0.1f, 0.1f, 0.1f);
    EXPECT_FALSE(button->SetStateTexture(7, "b_up", "gui"));
    button->SetStateTextureOffset(200, 1.0f, 1.0f);
    // Starts at -1 to prove that the call itself writes the 0.
    float r = -1, g, b, a;
    button->GetStateVertexColor(9, r, g, b, a);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(button->GetStateFileName(5), "");
    // The refused writes must not have spilled into the colour of a valid state.
    for (int state = 0; state < 5; ++state)
        EXPECT_FLOAT_EQ(button->GetStateRed(state), 1.0f);
    EXPECT_NE(guitest::LogText("console.log").find("Button state 5 ignored"), std::string::npos);
    // A condition outside the table shows the first state's look.
    button->SetCurrentCondition(200);
    button->SetButtonType(9); // keeps the state
    EXPECT_TRUE(button->Update());
    EXPECT_EQ(Face(), "b_up");
}
