/*
 * Checks how a pie menu spreads its items along an arc and sizes itself around them. Items,
 * radius, angles and centre are set first, and Update then places the items and fits the menu's
 * rectangle. Centres() turns the resulting positions back into offsets from the menu's centre, so
 * the expected values read as points on a circle. The other tests cover conversions against a
 * parent, hidden menus and dragging.
 */
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/PieMenu.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
class PieMenus : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        root = RootLayer();
        menu = root->CreatePieMenu(u"actions");
    }
    void AddItems(int count, uint16_t size = 20)
    {
        for (int i = 0; i < count; ++i)
            menu->AddItem(u"item")->SetPixelSize(size, size);
    }
    // The item centres relative to the menu's centre.
    std::vector<std::pair<int, int>> Centres() const
    {
        int16_t mx, my;
        menu->GetPixelPosition(mx, my);
        uint16_t cx, cy;
        menu->GetCenter(cx, cy);
        std::vector<std::pair<int, int>> centres;
        for (size_t i = 0; i < menu->GetItemCount(); ++i)
        {
            int16_t x, y;
            uint16_t w, h;
            menu->GetItem(i)->GetPixelPosition(x, y);
            menu->GetItem(i)->GetPixelSize(w, h);
            // Item positions are relative to the menu, so its own position is added before the
            // centre is taken off; half the size turns a corner into a middle.
            centres.emplace_back(mx + x + w / 2 - cx, my + y + h / 2 - cy);
        }
        return centres;
    }
    Layer* root = nullptr;
    PieMenu* menu = nullptr;
};
} // namespace

TEST_F(PieMenus, ItemsArePlacedOnTheArcAndTheMenuFitsThem)
{
    uint16_t begin, end;
    menu->GetAngles(begin, end);
    // Without SetAngles a new menu covers the full circle.
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 360);
    AddItems(4);
    menu->SetRadius(100);
    // Both ends are used, so four items have three gaps: 270 / 3 = 90 degrees each.
    menu->SetAngles(0, 270);
    menu->SetCenter(400, 300);
    ASSERT_TRUE(menu->Update());
    // Angle 0 points up and angles grow clockwise, with y growing downwards. Some offsets come out
    // as 99 because they are cut to whole pixels.
    EXPECT_EQ(Centres(),
              (std::vector<std::pair<int, int>>{{0, -100}, {100, 0}, {0, 99}, {-99, 0}}));
    int16_t x, y;
    menu->GetPixelPosition(x, y);
    // The rectangle reaches from the outer edge of the leftmost item, 400 - 99 - 10 = 291, to that
    // of the rightmost, 400 + 100 + 10 = 510, which makes the width 219.
    EXPECT_EQ(x, 291);
    EXPECT_EQ(y, 190);
    uint16_t w, h;
    menu->GetPixelSize(w, h);
    EXPECT_EQ(w, 219);
    EXPECT_EQ(h, 219);
    const int expected[4][2] = {{99, 0}, {199, 100}, {99, 199}, {0, 100}};
    for (size_t i = 0; i < 4; ++i)
    {
        menu->GetItem(i)->GetPixelPosition(x, y);
        EXPECT_EQ(x, expected[i][0]) << i;
        EXPECT_EQ(y, expected[i][1]) << i;
    }
    // The radius here includes half an item, 100 + 10, and is divided by the screen height.
    EXPECT_FLOAT_EQ(menu->GetRelativeRadius(), 110.0f / 600.0f);
}

TEST_F(PieMenus, AFallingRangeStepsByTheUnsignedQuotient)
{
    AddItems(4);
    menu->SetRadius(100);
    menu->SetAngles(204, 56);
    menu->SetCenter(400, 300);
    menu->Update();
    // The items step back by about 33 degrees, from 204 to roughly 171, 137 and 104. They do not
    // end at 56, as steps of (204 - 56) / 3 would.
    EXPECT_EQ(Centres(),
              (std::vector<std::pair<int, int>>{{-40, 90}, {16, 98}, {67, 73}, {97, 25}}));

    // One item sits at the first angle; five over 0 to 360 put the last on the first.
    menu->Clear();
    EXPECT_EQ(menu->GetItemCount(), 0u);
    AddItems(1);
    menu->SetAngles(90, 300);
    menu->Update();
    // With a single item the end angle plays no part, and the radius has survived Clear.
    EXPECT_EQ(Centres(), (std::vector<std::pair<int, int>>{{100, 0}}));
    menu->Clear();
    AddItems(5);
    menu->SetAngles(0, 360);
    menu->Update();
    EXPECT_EQ(Centres().front(), Centres().back());
}

TEST_F(PieMenus, CentreAndRadiusConvertAgainstTheParent)
{
    Layer* parent = root->CreateChildLayer(u"parent");
    parent->SetPixelPosition(100, 100);
    parent->SetPixelSize(800, 600);
    PieMenu* inner = parent->CreatePieMenu(u"inner");
    inner->SetRelativeCenter(0.5f, 0.5f);
    uint16_t cx, cy;
    inner->GetCenter(cx, cy);
    // Here 0.5 * 800 = 400 is taken from the parent's size alone, without its offset of 100.
    EXPECT_EQ(cx, 400);
    EXPECT_EQ(cy, 300);
    inner->SetCenter(400, 300);
    float u, v;
    inner->GetRelativeCenter(u, v);
    // This direction does take the parent's offset off, (400 - 100) / 800 = 0.375, so going there
    // and back does not return the first value.
    EXPECT_FLOAT_EQ(u, 0.375f);
    EXPECT_FLOAT_EQ(v, 200.0f / 600.0f);
    inner->SetRadius(200);
    // The radius is measured against the parent's width, not its height: 200 / 800 = 0.25, and
    // back 0.1 * 800 = 80.
    EXPECT_FLOAT_EQ(inner->GetUVRadius(), 0.25f);
    inner->SetUVRadius(0.1f);
    EXPECT_EQ(inner->GetRadius(), 80);
}

TEST_F(PieMenus, HiddenMenusDoNotRearrangeAndMoveableMenusDragTheirCentre)
{
    AddItems(2);
    menu->SetRadius(50);
    menu->SetCenter(400, 300);
    root->SetVisible(false);
    menu->Update();
    uint16_t w, h;
    menu->GetPixelSize(w, h);
    // The menu itself is not hidden, only the root layer, and that already keeps Update from
    // giving it a size.
    EXPECT_EQ(w, 0);
    root->SetVisible(true);
    menu->Update();
    menu->GetPixelSize(w, h);
    EXPECT_GT(w, 0);

    int moves = 0;
    menu->AddEventHandler(GUIBase::EventDragMove, [&] { ++moves; });
    menu->SetMoveable(true);
    menu->OnLeftPressed(400, 300);
    menu->OnMouseMove(430, 280);
    uint16_t cx, cy;
    menu->GetCenter(cx, cy);
    // The centre moves by as much as the pointer does: 30 to the right and 20 up.
    EXPECT_EQ(cx, 430);
    EXPECT_EQ(cy, 280);
    menu->OnMouseMove(-3000, -3000); // clamped to the screen
    menu->GetCenter(cx, cy);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
    menu->OnLeftReleased();
    menu->OnMouseMove(500, 500); // no longer dragged
    menu->GetCenter(cx, cy);
    EXPECT_EQ(cx, 0);
    // Three events are counted, although only two of the moves shifted the centre.
    EXPECT_EQ(moves, 3);
}
