/*
 * Checks how a layer registers, finds, orders, draws and hit-tests the widgets inside it, with the
 * widgets built by direct calls. The fixture gives each test a root layer; the test adds children,
 * calls Update where placement or caption parts matter, and reads the result through look-ups, hit
 * tests or the shared screen list. Index 0 of a registry is the front: new widgets go in there,
 * and look-ups and hit tests begin there. Removed widgets leave their registry at once but stay
 * queued until GUI().Update().
 */
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/GUIAdmin.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/gui/TextObject2D.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class Layers : public guitest::WidgetTest
{
protected:
    // The base SetUp runs first, because the root layer is made in the environment it prepares.
    void SetUp() override
    {
        WidgetTest::SetUp();
        root = RootLayer();
    }
    // Sets place and size but does not update the picture, so a test calls Update on the root
    // before it relies on hit tests or drawing order. The position is relative to the given layer,
    // not to the screen.
    static Picture* Box(Layer* layer, const std::u16string& name, int16_t x, int16_t y, uint16_t w,
                        uint16_t h)
    {
        Picture* p = layer->CreatePicture(name);
        p->SetPixelPosition(x, y);
        p->SetPixelSize(w, h);
        return p;
    }
    Layer* root = nullptr;
};
} // namespace

TEST_F(Layers, RegistriesCreateFindAndRemoveByName)
{
    Picture* first = root->CreatePicture(u"pic");
    Picture* second = root->CreatePicture(u"pic");
    Text* text = root->CreateText(u"Pic");
    TextButton* button = root->CreateTextButton(u"pic");
    GraphicButton* graphic = root->CreateGraphicButton(u"g");
    Layer* child = root->CreateChildLayer(u"child");
    EXPECT_EQ(root->FindPicture(u"pic"), second); // newest first
    EXPECT_EQ(root->FindText(u"pic"), nullptr);   // case-sensitive, own type only
    EXPECT_EQ(root->FindText(u"Pic"), text);
    EXPECT_EQ(root->FindTextButton(u"pic"), button);
    EXPECT_EQ(root->FindGraphicButton(u"g"), graphic);
    EXPECT_EQ(root->FindChildLayer(u"child"), child);
    EXPECT_EQ(child->GetParent(), root);

    // Removal is deferred to the next GUI update.
    root->RemoveWidget(second);
    // The registry drops the widget at once, so the older picture of the same name shows through
    // again. What waits for the update is the queued widget, counted on the next line.
    EXPECT_EQ(root->FindPicture(u"pic"), first);
    EXPECT_EQ(GUI().GetQueuedWidgetCount(), 1u);
    root->RemoveWidget(text);
    root->RemoveWidget(button);
    root->RemoveWidget(graphic);
    EXPECT_EQ(root->GetTexts().GetCount(), 0u);
    EXPECT_EQ(root->GetTextButtons().GetCount(), 0u);
    EXPECT_EQ(root->GetGraphicButtons().GetCount(), 0u);
    // A plain child layer stays, and nothing is logged.
    guitest::ResetLogs();
    // RemoveWidget acts on neither a plain child layer nor null. The logs were emptied just
    // before, so any text found in them would come from these two calls.
    root->RemoveWidget(child);
    root->RemoveWidget(nullptr);
    EXPECT_EQ(root->FindChildLayer(u"child"), child);
    EXPECT_EQ(guitest::LogText("console.log") + guitest::LogText("debug.log") +
                  guitest::LogText("error.log"),
              "");
    // Four widgets are waiting here: the second picture, the text, the text button and the graphic
    // button. One update empties the whole queue.
    GUI().Update();
    EXPECT_EQ(GUI().GetQueuedWidgetCount(), 0u);

    // Root layers: removed through the GUI, deleted at its next update.
    Layer* other = GUI().GetLayers().CreateWidget(u"other", nullptr);
    // The new root layer takes index 0 ahead of the fixture's root, as new widgets do inside a
    // layer.
    EXPECT_EQ(GUI().GetLayers().GetAt(0), other);
    GUI().BringLayerToFront(root);
    EXPECT_EQ(GUI().GetLayers().GetAt(0), root);
    GUI().RemoveLayer(other);
    EXPECT_EQ(GUI().GetLayers().GetCount(), 1u);
    GUI().Update();
    EXPECT_EQ(GUI().GetQueuedWidgetCount(), 0u);
}

TEST_F(Layers, LookUpsByNameFollowMovesRemovalsAndRenames)
{
    Picture* a = root->CreatePicture(u"a");
    Picture* b = root->CreatePicture(u"b");
    Picture* twin = root->CreatePicture(u"a");
    GUIAdmin<Picture>& pictures = root->GetPictures();
    EXPECT_EQ(root->FindPicture(u"a"), twin);
    // The registry holds twin, b, a from front to back. This call makes it b, a, twin, so a
    // look-up of "a" now meets the older picture first.
    pictures.MoveToBack(twin); // the front-most of a name is found
    EXPECT_EQ(root->FindPicture(u"a"), a);
    pictures.MoveToFront(twin);
    EXPECT_EQ(root->FindPicture(u"a"), twin);
    EXPECT_TRUE(pictures.Contains(b));
    // Renamed while listed: found under the new name only, and the old name finds the rest.
    b->SetName(u"c");
    EXPECT_EQ(root->FindPicture(u"b"), nullptr);
    EXPECT_EQ(root->FindPicture(u"c"), b);
    // Takes over the name that b gave up above. The look-up of "a" must fall back to the other
    // picture, and "b" must lead to this one, with no trace of the earlier owner.
    twin->SetName(u"b");
    EXPECT_EQ(root->FindPicture(u"a"), a);
    EXPECT_EQ(root->FindPicture(u"b"), twin);
    // Unlink takes the picture out of the registry without deleting it, which is why the pointer
    // can go back in below. The return value tells whether it was listed, so a second call gives
    // false.
    EXPECT_TRUE(pictures.Unlink(twin));
    EXPECT_FALSE(pictures.Contains(twin));
    EXPECT_FALSE(pictures.Unlink(twin));
    EXPECT_EQ(root->FindPicture(u"b"), nullptr);
    pictures.InsertFront(twin);
    EXPECT_EQ(root->FindPicture(u"b"), twin);
}

TEST_F(Layers, HitTestsGoFrontToBackChildrenFirst)
{
    Picture* back = Box(root, u"back", 0, 0, 100, 100);
    Picture* front = Box(root, u"front", 50, 50, 100, 100);
    root->Update();
    // The front box spans 50 to 150 on both axes and the back box 0 to 100. Point 75 lies in both
    // and the newer one wins; point 25 lies in the back box alone.
    EXPECT_EQ(root->HitTestChildren(75, 75), front);
    EXPECT_EQ(root->HitTestChildren(25, 25), back);
    EXPECT_EQ(root->HitTestChildren(300, 300), nullptr); // no background shown

    // A child layer is asked before the pictures; its own children first.
    Layer* child = root->CreateChildLayer(u"child");
    // With the child at 60, 60, its inner picture at 0, 0 covers 60 to 80 on screen. So 70, 70
    // hits the inner picture, while 100, 100 lies in the child but outside that picture.
    child->SetPixelPosition(60, 60);
    child->SetPixelSize(200, 200);
    Picture* inner = Box(child, u"inner", 0, 0, 20, 20);
    root->Update();
    EXPECT_EQ(root->HitTestChildren(70, 70), inner);
    // Where the child layer has nothing and no background, the point goes on to the pictures.
    EXPECT_EQ(root->HitTestChildren(100, 100), front);
    child->SetUseColorBackground(true);
    root->Update();
    EXPECT_EQ(root->HitTestChildren(100, 100), child);

    // Hidden widgets and widgets that ignore the mouse are passed over.
    inner->SetIgnoreMouse(true);
    // No Update comes between these changes and their checks: the ignore-mouse and visible flags
    // must count in the very next hit test. The same point falls through from inner to child, then
    // front, then back.
    EXPECT_EQ(root->HitTestChildren(70, 70), child);
    child->SetVisible(false);
    EXPECT_EQ(root->HitTestChildren(70, 70), front);
    front->SetVisible(false);
    EXPECT_EQ(root->HitTestChildren(70, 70), back);

    // The root's own background makes the layer the hit.
    root->SetUseColorBackground(true);
    root->Update();
    // This point is outside both boxes and the child, which ends at 260, so the root's background
    // alone can catch it.
    EXPECT_EQ(root->HitTestChildren(700, 500), root);
    EXPECT_EQ(GUI().GetLayers().HitTest(700, 500), root);
}

TEST_F(Layers, SetVisibleAllReachesDirectChildrenOnly)
{
    Picture* picture = root->CreatePicture(u"p");
    Layer* child = root->CreateChildLayer(u"child");
    Text* grandchild = child->CreateText(u"t");
    TextButton* button = root->CreateTextButton(u"b");
    // The call changes the flags of the direct children and leaves the root's own flag alone. The
    // grandchild keeps its flag too, yet counts as hidden in the hierarchy because its parent is
    // hidden.
    root->SetVisibleAll(false);
    EXPECT_TRUE(root->IsVisible());
    EXPECT_FALSE(picture->IsVisible());
    EXPECT_FALSE(child->IsVisible());
    EXPECT_FALSE(button->IsVisible());
    EXPECT_TRUE(grandchild->IsVisible());
    EXPECT_FALSE(grandchild->IsVisibleInHierarchy());
}

TEST_F(Layers, CaptionBarWithTitleAndExitButton)
{
    Layer* window = root->CreateChildLayer(u"window");
    window->SetPixelPosition(100, 100);
    window->SetPixelSize(400, 300);
    window->SetUseCaption(true);
    window->SetUseCaptionExit(true);
    window->SetCaptionText(u"Zoo");
    int cancels = 0;
    window->AddEventHandler(GUIBase::EventCancel, [&] { ++cancels; });
    // The caption parts are fetched after this Update, which has to turn the caption settings into
    // widgets with a place and a size.
    ASSERT_TRUE(window->Update());

    Picture* bar = window->GetCaptionPicture();
    Text* title = window->GetCaptionTextWidget();
    TextButton* exit = window->GetExitButton();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(window->GetCaptionHeight(), 19); // 15 + 4
    uint16_t w, h;
    bar->GetPixelSize(w, h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 19);
    // The relative height is the bar's share of the window's height, here 19 of 300 pixels.
    EXPECT_FLOAT_EQ(window->GetCaptionRelativeHeight(), 19.0f / 300.0f);
    const float* blue = bar->GetGraphicObject()->GetColor();
    EXPECT_EQ(blue[0], 0.0f);
    EXPECT_EQ(blue[2], 1.0f);
    EXPECT_TRUE(bar->GetGraphicObject()->IsVisible());
    int16_t x, y;
    title->GetPixelPosition(x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(title->GetTextAlignment(), 13);
    ASSERT_NE(title->GetTextObject(), nullptr);
    EXPECT_EQ(title->GetTextObject()->GetText(), u"Zoo");
    exit->GetPixelPosition(x, y);
    exit->GetPixelSize(w, h);
    // The button is a square as high as the bar, set flush with the right edge: 400 - 19 = 381.
    EXPECT_EQ(x, 400 - 19);
    EXPECT_EQ(w, 19);
    EXPECT_EQ(h, 19);
    EXPECT_EQ(exit->GetSourceText(), u"X");
    EXPECT_TRUE(exit->IsVisible());

    // Clicking the exit button cancels and hides the layer.
    exit->OnMouseEnter();
    // The point is in screen coordinates: the window starts at 100 and the button at 381 within
    // it, so the button spans 481 to 500 across and 490 falls inside.
    exit->OnLeftPressed(490, 110);
    exit->OnLeftReleased();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(window->IsVisible());

    // Switched off, the parts are hidden.
    window->SetVisible(true);
    // The pointers taken earlier are used again after the update, so the parts must be hidden and
    // kept, not deleted.
    window->SetUseCaption(false);
    window->SetUseCaptionExit(false);
    window->Update();
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_FALSE(title->IsVisible());
    EXPECT_FALSE(exit->IsVisible());
}

TEST_F(Layers, BringingToFrontRedrawsChildrenAboveTheBackground)
{
    Layer* window = root->CreateChildLayer(u"window");
    window->SetPixelSize(400, 300);
    window->SetUseColorBackground(true);
    Picture* a = Box(window, u"a", 0, 0, 10, 10);
    Picture* b = Box(window, u"b", 0, 0, 10, 10); // registry order: b, a
    GraphicButton* g = window->CreateGraphicButton(u"g");
    g->SetPixelSize(10, 10);
    Layer* other = root->CreateChildLayer(u"other");
    other->SetUseColorBackground(true);
    other->SetPixelSize(10, 10);
    root->Update();

    // Gives the place of a picture's graphic object in the screen list, or -1 if it is not there.
    // A higher index is drawn later and so lies further on top.
    auto Index = [](const Picture* p)
    {
        const auto& list = GraphicObject2D::GetScreenList();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == p->GetGraphicObject())
                return int(i);
        return -1;
    };
    // The window was made before the other layer and so sits behind it. Bringing it forward must
    // move it to index 0 of the registry and also redraw its background and children above the
    // other background.
    window->BringToFront();
    EXPECT_EQ(root->GetChildLayers().GetAt(0), window);
    const int background = Index(window->GetBackground());
    EXPECT_GT(background, Index(other->GetBackground()));
    // Pictures in registry order (b then a: a on top), then the button face above them.
    EXPECT_GT(Index(b), background);
    EXPECT_GT(Index(a), Index(b));
    EXPECT_GT(Index(g->GetFace()), Index(a));
    // Each child moved itself to the front: the registry is reversed, and the next time the
    // order on screen is the other way round.
    EXPECT_EQ(window->GetPictures().GetAt(0), a);
    // The registry is now a, b, so replaying it front to back draws b last. Two calls in a row
    // therefore swap overlapping pictures.
    window->BringToFront();
    EXPECT_GT(Index(b), Index(a));

    window->SendToBack();
    EXPECT_EQ(root->GetChildLayers().GetAt(1), window);
}

TEST_F(Layers, CellTablesCollectNumberedTextButtons)
{
    TextButton* r0c0 = root->CreateTextButton(u"cell_0_0");
    TextButton* r1c0 = root->CreateTextButton(u"cell_1_0");
    TextButton* r0c1 = root->CreateTextButton(u"cell_0_1");
    root->CreateTextButton(u"cell_0_3"); // after an empty column: not reached
    std::vector<std::vector<TextButton*>> table;
    // Names are read as stem_row_column. Row 0 yields columns 0 and 1 and stops at the missing
    // column 2; row 1 yields one button, which makes two rows.
    root->CollectCellTable(u"cell", table);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0], (std::vector<TextButton*>{r0c0, r0c1}));
    EXPECT_EQ(table[1], (std::vector<TextButton*>{r1c0}));

    // An empty column 0 does not end the scan.
    TextButton* only = root->CreateTextButton(u"gap_0_1");
    table.clear();
    root->CollectCellTable(u"gap", table);
    // The button of column 1 lands at index 0 of its row, so an index in the table is not
    // necessarily the column number in the name.
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0], (std::vector<TextButton*>{only}));
}

TEST_F(Layers, ReleasesAndLeavesReachTheChildren)
{
    Picture* p = Box(root, u"p", 0, 0, 10, 10);
    int clicks = 0, leaves = 0;
    p->AddEventHandler(GUIBase::EventLeftClick, [&] { ++clicks; });
    p->AddEventHandler(GUIBase::EventMouseLeave, [&] { ++leaves; });
    p->OnMouseEnter();
    p->OnLeftPressed(1, 1);
    // The release is sent to the root, not to the picture; the click is counted because the layer
    // passes it on to the pressed child.
    root->OnLeftReleased();
    EXPECT_EQ(clicks, 1);
    root->OnMouseLeave();
    EXPECT_EQ(leaves, 1);
    p->SetVisible(false);
    // With the picture hidden and already left once, another leave on the root must not raise the
    // event again.
    root->OnMouseLeave();
    EXPECT_EQ(leaves, 1);
}
