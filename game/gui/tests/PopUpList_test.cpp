/*
 * Tests a pop-up list that shows its entries through five fixed buttons and a scroll bar, all
 * loaded from a layout. Entries are added first, then Open clamps the scroll position, fills the
 * buttons and shows the layer. Pressing a button stores the choice, hides the layer and fires
 * EventMoved on it. The later tests cover reads without entries, moving the whole list, failed
 * loading and removal. The fixture supplies the layout and can leave out files or widgets.
 */
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/PopUpList.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/TextButton.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/gui/tests/LayoutFixtures.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
class PopUpLists : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The layouts need the texture store, so they are built after the base set-up and, in
        // TearDown, destroyed before it is taken down.
        layouts.emplace(textures);
    }
    void TearDown() override
    {
        layouts.reset();
        WidgetTest::TearDown();
    }
    // A list with n entries "Eintrag k" (label "labelk", value 100 + k).
    void Fill(PopUpList& list, int n)
    {
        // Index, text and value are tied together by k, so a wrong slot shows at once: entry 9
        // must read "Eintrag 9" and hold 109.
        for (int k = 0; k < n; ++k)
            list.AddEntry(u"Eintrag " + Number(k), u"label" + Number(k), 100 + k);
    }
    static std::u16string Number(int k)
    {
        const std::string s = std::to_string(k);
        // Copying character by character is enough here because digits have the same codes in both
        // string types.
        return std::u16string(s.begin(), s.end());
    }
    static int32_t Last(const PopUpList& list)
    {
        int32_t low, high;
        list.GetScrollBar()->GetThumbRange(low, high);
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one.
        EXPECT_EQ(low, 0);
        return high;
    }

    std::optional<guitest::LayoutFixtures> layouts;
};
} // namespace

TEST_F(PopUpLists, AShortListLeavesTheLastSlotsEmpty)
{
    PopUpList list;
    ASSERT_TRUE(list.Init("popup.txt", "init\\menu"));
    ASSERT_EQ(list.GetEntryButtons().size(), 5u);
    EXPECT_FALSE(list.GetListLayer()->IsVisible());
    // A page is one full window, the same five as the number of buttons.
    EXPECT_EQ(list.GetScrollBar()->GetPageStep(), 5);
    EXPECT_EQ(list.GetEntryButtons()[2]->GetSourceText(), u"Entry");
    // With no entries the buttons keep what they showed.
    list.Open();
    EXPECT_EQ(list.GetEntryButtons()[2]->GetSourceText(), u"Entry");
    Fill(list, 3);
    list.Open();
    EXPECT_TRUE(list.GetListLayer()->IsVisible());
    // Three entries fit into five slots, so there is nothing to scroll.
    EXPECT_EQ(Last(list), 0);
    // Slots past the last entry are emptied, or they would go on showing the layout's "Entry".
    const char16_t* shown[] = {u"Eintrag 0", u"Eintrag 1", u"Eintrag 2", u"", u""};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(list.GetEntryButtons()[i]->GetSourceText(), shown[i]) << i;
    list.Close();
    EXPECT_FALSE(list.GetListLayer()->IsVisible());
}

TEST_F(PopUpLists, TheWindowScrollsAndAPressChoosesByEvent12)
{
    PopUpList list;
    ASSERT_TRUE(list.Init("popup.txt", "init\\menu"));
    int chosen = 0;
    list.GetListLayer()->AddEventHandler(GUIBase::EventMoved, [&] { ++chosen; });
    Fill(list, 12);
    list.Open();
    // The range counts first visible entries: 12 - 5 = 7.
    EXPECT_EQ(Last(list), 7);
    list.GetScrollBar()->SetThumbPos(7);
    // SetThumbPos only stores the position and fires no event, so the slots have to be refilled by
    // hand.
    list.FillEntries();
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(list.GetEntryButtons()[i]->GetSourceText(), u"Eintrag " + Number(7 + int(i)));
    list.GetEntryButtons()[2]->OnLeftPressed(0, 0);
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(list.GetListLayer()->IsVisible());
    // The slot number is added to the scroll position: 7 + 2 = 9.
    EXPECT_EQ(list.GetSelectedIndex(), 9);
    EXPECT_EQ(list.GetSelectedText(), u"Eintrag 9");
    EXPECT_EQ(list.GetSelectedValue(), 109);

    // The player's scrolling refills the slots.
    list.Open();
    list.GetScrollBar()->SetThumbPos(0);
    // Unlike SetThumbPos, an arrow step fires the bar's event, so the slots change without a call
    // to FillEntries.
    list.GetScrollBar()->ArrowStepUp();
    EXPECT_EQ(list.GetEntryButtons()[0]->GetSourceText(), u"Eintrag 1");

    // A shorter list clamps the window.
    list.ClearEntries();
    Fill(list, 6);
    list.GetScrollBar()->SetThumbPos(7);
    list.Open();
    EXPECT_EQ(Last(list), 1);
    // Six entries allow positions 0 and 1 only, so Open pulls the leftover 7 back to 1 before it
    // fills the slots.
    EXPECT_EQ(list.GetScrollBar()->GetThumbPos(), 1);
    EXPECT_EQ(list.GetEntryButtons()[0]->GetSourceText(), u"Eintrag 1");
}

TEST_F(PopUpLists, AClickBesideTheEntriesClosesWithoutChoosing)
{
    PopUpList list;
    ASSERT_TRUE(list.Init("popup.txt", "init\\menu"));
    int chosen = 0;
    list.GetListLayer()->AddEventHandler(GUIBase::EventMoved, [&] { ++chosen; });
    Fill(list, 4);
    list.Open();
    list.GetEntryButtons()[3]->OnLeftPressed(0, 0);
    list.Open();
    Layer* layer = list.GetListLayer();
    layer->OnMouseEnter();
    layer->OnLeftPressed(0, 0);
    layer->OnLeftReleased();
    // The event fires on closing too, so a handler cannot take it as proof of a new choice; the
    // index below is still the earlier 3.
    EXPECT_EQ(chosen, 2);
    EXPECT_FALSE(layer->IsVisible());
    EXPECT_EQ(list.GetSelectedIndex(), 3);
}

TEST_F(PopUpLists, ReadingOutOfRangeIsLoggedAndEmpty)
{
    PopUpList list;
    ASSERT_TRUE(list.Init("popup.txt", "init\\menu"));
    // The selected index is past the end of an empty list, so the reads answer an empty text and 0
    // and write to the log.
    EXPECT_EQ(list.GetSelectedText(), u"");
    EXPECT_EQ(list.GetSelectedValue(), 0);
    EXPECT_NE(guitest::LogText("debug.log").find("Out of Range!"), std::string::npos);
    Fill(list, 1);
    // The index starts at 0, so it becomes valid as soon as the first entry is added.
    EXPECT_EQ(list.GetSelectedText(), u"Eintrag 0");
}

TEST_F(PopUpLists, SetPositionMovesEverythingByTheHeadsOffset)
{
    PopUpList list;
    ASSERT_TRUE(list.Init("popup.txt", "init\\menu"));
    Layer* layer = list.GetListLayer();
    auto position = [](GUIBase& widget)
    {
        int16_t x, y;
        widget.GetPixelPosition(x, y);
        return std::pair<int, int>(x, y);
    };
    Picture& head = *layer->FindPicture(u"popupbackmid");
    list.SetPosition(0.125f, 0.5f); // 100, 300 on the 800 x 600 screen
    EXPECT_EQ(position(head), (std::pair<int, int>(100, 300)));
    // The other widgets keep their distance from the head: the bar stays 180 to the right and 20
    // below, the last entry 100 below.
    EXPECT_EQ(position(*list.GetScrollBar()), (std::pair<int, int>(280, 320)));
    EXPECT_EQ(position(*list.GetEntryButtons()[4]), (std::pair<int, int>(100, 400)));
    list.SetPosition(0.125f, 0.5f);
    // The shift is the difference between the wanted place and the head's present one, so the same
    // call again moves nothing.
    EXPECT_EQ(position(*list.GetEntryButtons()[4]), (std::pair<int, int>(100, 400)));
    float w, h;
    list.GetSize(w, h);
    EXPECT_FLOAT_EQ(w, 0.25f);
    // The height is 20 pixels although the entries reach much further down, so the open list is
    // not part of the size.
    EXPECT_FLOAT_EQ(h, 20.0f / 600.0f);
}

TEST_F(PopUpLists, InitFailsWithoutALayerLeftBehind)
{
    struct Case
    {
        const char* missingFile;
        const char16_t* missingWidget;
    };
    // Each case leaves out one thing, either the layout file or one widget the list needs; null
    // means that kind is complete.
    const Case cases[] = {{"popup.txt", nullptr},
                          {nullptr, u"popupbackmid"},
                          {nullptr, u"scroll"},
                          {nullptr, u"text"}};
    for (const Case& c : cases)
    {
        // What the previous case left out is put back first, so each failure has a single cause.
        layouts->missingFiles.clear();
        layouts->missingWidgets.clear();
        if (c.missingFile)
            layouts->missingFiles.insert(c.missingFile);
        if (c.missingWidget)
            layouts->missingWidgets.insert(c.missingWidget);
        PopUpList list;
        EXPECT_FALSE(list.Init("popup.txt", "init\\menu"));
        EXPECT_EQ(list.GetListLayer(), nullptr);
        // The missing widgets are only noticed once the layout has been loaded, so Init has to
        // remove the layer it already made.
        EXPECT_EQ(GUI().GetLayers().GetCount(), 0u);
        GUI().Update();
        list.Open(); // an unusable list does nothing
        EXPECT_EQ(list.GetSelectedText(), u"");
    }
}

TEST_F(PopUpLists, DestroyRemovesTheLayer)
{
    PopUpList list;
    ASSERT_TRUE(list.Init("popup.txt", "init\\menu"));
    Fill(list, 2);
    EXPECT_EQ(GUI().GetLayers().GetCount(), 1u);
    list.Destroy();
    EXPECT_EQ(GUI().GetLayers().GetCount(), 0u);
    // Destroy clears the pointer and the entries as well, so nothing refers to the layer while it
    // waits in the queue.
    EXPECT_EQ(list.GetListLayer(), nullptr);
    EXPECT_EQ(list.GetEntryCount(), 0u);
    GUI().Update();
    EXPECT_EQ(GUI().GetQueuedWidgetCount(), 0u);
}
