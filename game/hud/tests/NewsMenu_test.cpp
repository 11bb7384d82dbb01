// The news menu in a started game, built from data/'s "newsmenu.txt": the rows filled from the
// message queue within the twelve-line budget, the texts with their parameters, deleting one
// message and all, the row click and the N and B keys with their jumps, the refresh timer and
// the tear-down.
#include "game/panels/NewsMenuImpl.h"

#include "game/hud/tests/HudTestSupport.h"

#include "game/economy/MessageSystemImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/TextButton.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"

#include <string>
#include <vector>

namespace
{
std::string NewsNarrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

class NewsMenuTest : public hudtest::HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        MESSAGESYSTEM().ClearMessages();
        ASSERT_TRUE(InitMainGUI());
        ASSERT_TRUE(StartIngame());
        ASSERT_TRUE(NEWSMENU().IsInitialised());
        NEWSMENU().Show();
    }
    void TearDown() override
    {
        MESSAGESYSTEM().ClearMessages();
        HudTest::TearDown();
    }
    // Messages "m<n>" (oldest first, so that the last one added is message 0) about object n.
    static void Post(int count, int first = 0)
    {
        for (int n = first; n < first + count; ++n)
        {
            const std::u16string number = GUIScreen::Decimal(size_t(n));
            MESSAGESYSTEM().AddMessage(u"injured", uint32_t(n), false, u"m" + number);
        }
    }
    // The shown rows' texts, "-" for a hidden row.
    static std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (TextButton* row : NEWSMENU().GetRowTexts())
            rows.push_back(row->IsVisible() ? NewsNarrow(row->GetSourceText()) : "-");
        return rows;
    }
    // A typed character through the event system.
    static void Type(int32_t code)
    {
        EventData event;
        event.type = evtChar;
        event.value = code;
        EVENTSYSTEM().QueueEvent(event);
        EVENTSYSTEM().Update(0.04f);
    }
};
} // namespace

TEST_F(NewsMenuTest, TheNewestMessageIsTheNewsLineAndTheRowsShowTheOlderOnes)
{
    NewsMenuImpl& news = NEWSMENU();
    news.UpdateList();
    EXPECT_EQ(Rows(), std::vector<std::string>(12, "-"));
    EXPECT_TRUE(news.GetDeleteAllButton()->IsDisabled());
    EXPECT_EQ(news.GetLatestMessageText(), u"");
    EXPECT_EQ(news.GetLatestMessageObject(), 0u);

    Post(1);
    news.UpdateList();
    EXPECT_EQ(Rows(), std::vector<std::string>(12, "-"));
    EXPECT_FALSE(news.GetDeleteAllButton()->IsDisabled());
    EXPECT_EQ(NewsNarrow(news.GetLatestMessageText()), "m0 is injured.");

    MESSAGESYSTEM().ClearMessages();
    Post(14); // message 0 is m13, message 13 is m0
    news.UpdateList();
    const std::vector<std::string> rows = Rows();
    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(rows[i], "m" + std::to_string(12 - i) + " is injured.") << i;
        EXPECT_EQ(news.GetRowTexts()[i]->GetUserData(), i + 1);
    }
    int32_t low = 0, high = 0;
    news.GetScrollBar()->GetThumbRange(low, high);
    EXPECT_EQ(high, 13);
    // At the end of the range nothing is left to list.
    news.GetScrollBar()->SetThumbPos(13);
    news.UpdateList();
    EXPECT_EQ(Rows(), std::vector<std::string>(12, "-"));
}

TEST_F(NewsMenuTest, TextsTakeTheirParametersAndALongListStopsAtTwelveLines)
{
    NewsMenuImpl& news = NEWSMENU();
    NewsMessage many;
    many.label = u"injured";
    many.parameters = {u"Gnu", u"two", u"three"};
    many.objectId = 4;
    // Eleven short messages, then one that wraps onto a second line, then the news line's.
    Post(1);
    MESSAGESYSTEM().AddMessage(
        u"breakout", 9, false,
        u"A very long animal name that cannot fit into one row of the news menu at all");
    Post(11, 1);
    news.UpdateList();
    std::vector<std::string> rows = Rows();
    EXPECT_NE(rows[10], "-");
    EXPECT_EQ(rows[11], "-"); // would need the twelfth and a thirteenth line
    EXPECT_FALSE(news.GetRowDeleteButtons()[11]->IsVisible());

    // A message with three parameters shows its own text, never the row's previous one.
    MESSAGESYSTEM().ClearMessages();
    Post(2);
    news.UpdateList();
    EXPECT_EQ(Rows()[0], "m0 is injured.");
    MESSAGESYSTEM().ClearMessages();
    Post(1);
    MESSAGESYSTEM().AddMessage(u"injured", 1, false, u"x"); // the news line's
    const_cast<MessageSystemImpl::NewsQueue&>(MESSAGESYSTEM().GetMessages())[1] = many;
    news.UpdateList();
    EXPECT_EQ(Rows()[0], "Gnu is injured.");
    EXPECT_NE(LogText("debug.log").find("Messagesystem has more than 2 Parameters!"),
              std::string::npos);
    const_cast<MessageSystemImpl::NewsQueue&>(MESSAGESYSTEM().GetMessages())[0] = many;
    EXPECT_EQ(news.GetLatestMessageText(), u"");
    EXPECT_EQ(news.GetLatestMessageObject(), 4u);
}

TEST_F(NewsMenuTest, DeletingRowsAndAllAndTheTimerFollowTheQueue)
{
    NewsMenuImpl& news = NEWSMENU();
    Post(6); // message k is m(5-k)
    news.UpdateList();
    news.GetScrollBar()->SetThumbPos(1);
    news.UpdateList();
    // Row 2 at thumb 1 stands for message 3 (m2).
    news.GetRowDeleteButtons()[1]->FireEvent(GUIBase::EventLeftClick);
    std::vector<std::string> messages;
    for (const NewsMessage& message : MESSAGESYSTEM().GetMessages())
        messages.push_back(NewsNarrow(message.parameters[0]));
    EXPECT_EQ(messages, (std::vector<std::string>{"m5", "m4", "m3", "m1", "m0"}));

    // New messages reach an open menu with the next refresh.
    news.GetScrollBar()->SetThumbPos(0);
    Post(1, 10);
    EXPECT_EQ(Rows()[0], "m3 is injured."); // not yet refreshed: the old list
    AdvanceTimers(0.6);
    EXPECT_EQ(Rows()[0], "m5 is injured.");

    news.GetDeleteAllButton()->FireEvent(GUIBase::EventLeftClick);
    EXPECT_TRUE(MESSAGESYSTEM().GetMessages().empty());
    EXPECT_TRUE(news.GetDeleteAllButton()->IsDisabled());
    news.DeleteLatestMessage(); // an empty queue stays empty
    EXPECT_TRUE(MESSAGESYSTEM().GetMessages().empty());
}

TEST_F(NewsMenuTest, RowClicksAndTheKeysSelectMessagesAndJumpToThem)
{
    NewsMenuImpl& news = NEWSMENU();
    const int jumps = hudtest::DeselectCount();
    Type('n'); // empty queue: nothing
    EXPECT_EQ(hudtest::DeselectCount(), jumps);

    Post(3);
    news.UpdateList();
    news.GetRowTexts()[1]->FireEvent(GUIBase::EventLeftPressed);
    EXPECT_EQ(news.GetCurrentIndex(), 2u);
    EXPECT_EQ(hudtest::DeselectCount(), jumps + 1);
    EXPECT_EQ(news.GetRowTexts()[1]->GetGreen(), 255);
    EXPECT_EQ(news.GetRowTexts()[1]->GetRed(), 0); // the current message is green
    EXPECT_EQ(news.GetRowTexts()[0]->GetRed(), 255);

    const struct
    {
        int32_t character;
        uint32_t index;
        int jumped;
    } steps[] = {
        {'n', 2, 1}, // at the last message: jumps to it again
        {'N', 2, 0}, // capital N: not the key's character
        {'b', 1, 1}, {'b', 0, 1},
        {'b', 0, 1}, // at the first message: jumps to it again
        {'x', 0, 0}, {'n', 1, 1},
    };
    for (const auto& step : steps)
    {
        const int before = hudtest::DeselectCount();
        Type(step.character);
        EXPECT_EQ(news.GetCurrentIndex(), step.index) << char(step.character);
        EXPECT_EQ(hudtest::DeselectCount() - before, step.jumped) << char(step.character);
    }
    // Messages deleted under the current one: the next key first holds it to the last.
    news.SetCurrentIndex(7);
    Type('b');
    EXPECT_EQ(news.GetCurrentIndex(), 2u);

    // After the tear-down the keys no longer reach the menu.
    news.Exit();
    EXPECT_EQ(news.GetLayer(), nullptr);
    EXPECT_EQ(news.GetHandlerCount(), 0u);
    const int before = hudtest::DeselectCount();
    Type('n');
    EXPECT_EQ(hudtest::DeselectCount(), before);
}
