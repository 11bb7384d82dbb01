/*
 * Checks the message store through its public calls: a news queue with the newest message in
 * front, and a separate message list for each object id. One test class overrides the playback
 * hook, so a recorded name stands for a played sound. The saving tests write the queue into a
 * shared XML document, take that as text, change the text where damage is wanted and load it
 * again. Before a save or load the document is therefore made new or set to reading, and
 * afterwards its section stack should be back at depth 0.
 */
#include "game/economy/tests/EconomyTestSupport.h"

#include "game/data/XmlDocument.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/world/LoadSaveImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A message system that records its announcements instead of playing them.
class RecordingMessages : public MessageSystemImpl
{
public:
    // Names in the order they were announced. Nothing empties the list, so counts add up over a
    // whole test.
    std::vector<std::string> sounds;

protected:
    void PlaySound(const std::string& name) override { sounds.push_back(name); }
};

class MessageSystemTest : public ecotest::EconomyTest
{
};

// Reduces a queue to its labels in index order, so that one comparison checks both which messages
// are left and how they are sorted.
std::vector<std::u16string> Labels(const MessageSystemImpl::NewsQueue& queue)
{
    std::vector<std::u16string> labels;
    for (const NewsMessage& message : queue)
        labels.push_back(message.label);
    return labels;
}

std::vector<std::u16string> Labels(const MessageSystemImpl::ObjectMessages& list)
{
    std::vector<std::u16string> labels;
    for (const ObjectMessage& message : list)
        labels.push_back(message.label);
    return labels;
}
} // namespace

TEST_F(MessageSystemTest, NewsQueueNewestFirst)
{
    RecordingMessages messages;
    messages.AddMessage(u"breakout", 7, false, u"Leo");
    messages.AddMessage(u"injured", 8, true, u"Zora");
    // An assertion that ends the test, because the next line takes element 0 and must not do so on
    // an empty queue.
    ASSERT_EQ(messages.GetMessages().size(), 2u);
    const NewsMessage& newest = messages.GetMessages()[0];
    EXPECT_EQ(newest.label, u"injured");
    EXPECT_EQ(newest.parameters, std::vector<std::u16string>{u"Zora"});
    EXPECT_EQ(newest.objectId, 8u);
    EXPECT_TRUE(newest.cameraJump);
    // Each new message is announced by its label's audio entry (the label itself while the
    // language table has none).
    EXPECT_EQ(messages.sounds, (std::vector<std::string>{"breakout", "injured"}));

    // With a third message the valid indexes are 0 to 2, so 3 is one past the end and -1 lies
    // before the start.
    messages.AddMessage(u"hatch", 9, false, u"Egg");
    messages.DeleteMessage(3); // the queue's length: nothing
    messages.DeleteMessage(-1);
    EXPECT_EQ(Labels(messages.GetMessages()),
              (std::vector<std::u16string>{u"hatch", u"injured", u"breakout"}));
    messages.DeleteMessage(1);
    EXPECT_EQ(Labels(messages.GetMessages()), (std::vector<std::u16string>{u"hatch", u"breakout"}));
    messages.DeleteAllMessages();
    EXPECT_TRUE(messages.GetMessages().empty());

    // Announcing off: still queued, not played.
    messages.SetAnnounce(false);
    messages.AddMessage(u"egg", 1, false, u"Hen");
    EXPECT_EQ(messages.GetMessages().size(), 1u);
    // Still the sounds of "breakout", "injured" and "hatch": "egg" added none.
    EXPECT_EQ(messages.sounds.size(), 3u);
}

TEST_F(MessageSystemTest, ObjectListsFrontAndBack)
{
    MessageSystemImpl messages;
    EXPECT_TRUE(messages.GetObjectMessages(5).empty()); // made, empty
    // Plain messages line up at the back in the order they were added, while those with parameters
    // go to the front, the last added first. This gives toofew, hardground, nofood, nowater.
    messages.AddObjectMessage(u"nofood", 5);
    messages.AddObjectMessage(u"nowater", 5);
    messages.AddObjectMessage1(u"hardground", 5, u"rock");
    messages.AddObjectMessage2(u"toofew", 5, 3, u"zebras");
    // A second object shows that the lists are kept apart by id and that RemoveObject(5) leaves
    // this one alone.
    messages.AddObjectMessage(u"cold", 6);
    const MessageSystemImpl::ObjectMessages& list = messages.GetObjectMessages(5);
    EXPECT_EQ(Labels(list),
              (std::vector<std::u16string>{u"toofew", u"hardground", u"nofood", u"nowater"}));
    // The number 3 is stored as the text "3", ahead of the word.
    EXPECT_EQ(list[0].parameters, (std::vector<std::u16string>{u"3", u"zebras"}));
    EXPECT_EQ(list[1].parameters, std::vector<std::u16string>{u"rock"});
    EXPECT_TRUE(list[2].parameters.empty());

    messages.RemoveObject(5);
    EXPECT_TRUE(messages.GetObjectMessages(5).empty());
    EXPECT_EQ(messages.GetObjectMessages(6).size(), 1u);
    messages.ClearMap();
    EXPECT_TRUE(messages.GetObjectMessages(6).empty());
}

TEST_F(MessageSystemTest, SaveAndLoadTheQueue)
{
    MessageSystemImpl saved;
    // This is the plain class without the recording override, so announcing is turned off to keep
    // AddMessage from playing sounds.
    saved.SetAnnounce(false);
    saved.AddMessage(u"breakout", 7, false, u"Leo");
    saved.AddMessage(u"dieofthirst", 8, true, u"Z\u00f6e");
    ecotest::NewSaveDocument();
    ASSERT_TRUE(saved.Save());
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    // The newest message is saved as "0".
    XmlDocument& document = XMLDOCUMENT().GetDocument();
    XmlNode* section = document.FindChild("messagesystem");
    ASSERT_NE(section, nullptr);
    std::u16string label;
    ASSERT_NE(document.ReadValue("label", label, document.FindChild("0", section)), nullptr);
    EXPECT_EQ(label, u"dieofthirst");
    const std::string text = ecotest::DocumentText();

    MessageSystemImpl loaded;
    loaded.SetAnnounce(false);
    // Both of these must be gone after the load, which replaces the queue instead of adding to it
    // and empties the object lists too.
    loaded.AddMessage(u"old", 1, false, u"");
    loaded.AddObjectMessage(u"cold", 6);
    ecotest::ReadDocumentText(text);
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    ASSERT_EQ(loaded.GetMessages().size(), 2u);
    const NewsMessage& first = loaded.GetMessages()[0];
    EXPECT_EQ(first.label, u"dieofthirst");
    EXPECT_EQ(first.parameters, std::vector<std::u16string>{u"Z\u00f6e"});
    EXPECT_EQ(first.objectId, 8u);
    EXPECT_TRUE(first.cameraJump);
    EXPECT_EQ(loaded.GetMessages()[1].label, u"breakout");
    EXPECT_FALSE(loaded.GetMessages()[1].cameraJump);
    EXPECT_TRUE(loaded.GetObjectMessages(6).empty());

    // No messages: only the count.
    MessageSystemImpl empty;
    ecotest::NewSaveDocument();
    ASSERT_TRUE(empty.Save());
    // Compared as a whole, so an extra value or another layout for an empty queue fails here.
    EXPECT_EQ(ecotest::DocumentText(), "<messagesystem>\n <size.l>0</size.l>\n</messagesystem>\n");
    ecotest::StartReading();
    ASSERT_TRUE(loaded.Load());
    EXPECT_TRUE(loaded.GetMessages().empty());

    // Without the section: both emptied, and false.
    loaded.AddMessage(u"old", 1, false, u"");
    ecotest::NewSaveDocument();
    ecotest::StartReading();
    EXPECT_FALSE(loaded.Load());
    EXPECT_TRUE(loaded.GetMessages().empty());
}

TEST_F(MessageSystemTest, ADamagedSectionLeavesTheMessagesAsTheyWere)
{
    MessageSystemImpl saved;
    saved.SetAnnounce(false);
    saved.AddMessage(u"breakout", 7, false, u"Leo");
    saved.AddMessage(u"injured", 8, false, u"Zora");
    ecotest::NewSaveDocument();
    ASSERT_TRUE(saved.Save());
    const std::string text = ecotest::DocumentText();
    // The queue's own count stands last in its section. Including the closing tag tells it apart
    // from the <size.l> of each message's parameters.
    const std::string count = "<size.l>2</size.l>\n</messagesystem>";
    const auto withCount = [&](const char* value)
    {
        return ecotest::Replaced(text, count,
                                 "<size.l>" + std::string(value) + "</size.l>\n</messagesystem>");
    };
    // Each case damages the saved text in one way and names the log entry it must cause. Two
    // messages are stored, so 3 is the smallest count that is too high. The missing label has its
    // opening and closing tags renamed together, which keeps the XML well formed.
    const struct
    {
        const char* what;
        std::string document;
        const char* logged;
    } cases[] = {
        {"negative count", withCount("-1"), "invalid message count -1"},
        {"huge count", withCount("2147483647"), "invalid message count 2147483647"},
        {"more than the file holds", withCount("3"), "invalid message count 3"},
        {"too many parameters", ecotest::Replaced(text, "<size.l>1<", "<size.l>100000<"),
         "message 0 is damaged"},
        {"a parameter missing", ecotest::Replaced(text, "<size.l>1<", "<size.l>2<"),
         "message 0 is damaged"},
        {"a label missing",
         ecotest::Replaced(ecotest::Replaced(text, "<label.", "<labex."), "</label.", "</labex."),
         "message 0 is damaged"},
    };
    MessageSystemImpl messages;
    messages.SetAnnounce(false);
    for (const auto& c : cases)
    {
        messages.ClearMessages();
        messages.AddMessage(u"kept", 1, false, u"");
        messages.AddObjectMessage(u"cold", 6);
        ecotest::ReadDocumentText(c.document);
        // The log grows from case to case, so only what is added after this point is searched.
        // Otherwise an earlier "message 0 is damaged" could pass for the one expected now.
        const std::string before = ecotest::LogText("console.log");
        EXPECT_FALSE(messages.Load()) << c.what;
        EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u) << c.what;
        EXPECT_EQ(Labels(messages.GetMessages()), std::vector<std::u16string>{u"kept"}) << c.what;
        EXPECT_EQ(messages.GetObjectMessages(6).size(), 1u) << c.what;
        EXPECT_NE(ecotest::LogText("console.log").substr(before.size()).find(c.logged),
                  std::string::npos)
            << c.what;
        // Takes away the object message that the failed load kept, so that the next case counts 1
        // again.
        messages.ClearObjectMessages();
    }
}

TEST_F(MessageSystemTest, SavingLeavesItsSectionsWhenAValueCannotBeWritten)
{
    MessageSystemImpl messages;
    messages.SetAnnounce(false);
    messages.AddMessage(u"breakout", 7, false, u"Leo");
    XmlDocument& document = ecotest::NewSaveDocument();
    // Puts entry "0" and its label in place beforehand, so that Save fails on a duplicate value
    // while it is inside its sections.
    XmlNode* section = document.AddChild("messagesystem");
    XmlNode* entry = document.AddChild("0", section);
    ASSERT_NE(document.AddValue("label", std::u16string(u"x"), entry), nullptr);
    EXPECT_FALSE(messages.Save()); // "0" / "label" exists already
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
}
