#pragma once
// The message system: the news queue (messages the controllers post about events such as a
// breakout, a birth or a death; newest first, no length limit, kept until the player deletes
// them, saved in the section "messagesystem" and spoken when announcing is on) and, per object,
// the list of labels of its current shortcomings, which the controllers rebuild from scratch
// and which are not saved. Main thread only.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

// A news message: a label of the language folder "message" whose "#" placeholders the
// parameters fill in order, the object it is about and the poster's camera-jump flag.
struct NewsMessage
{
    std::u16string label;
    std::vector<std::u16string> parameters;
    uint32_t objectId = 0;
    bool cameraJump = false;
};

// A shortcoming of an object: a label with the texts for its placeholders.
struct ObjectMessage
{
    std::u16string label;
    std::vector<std::u16string> parameters;
};

class MessageSystemImpl
{
public:
    using NewsQueue = std::deque<NewsMessage>;
    using ObjectMessages = std::deque<ObjectMessage>;

    // Limits for what a save game may declare.
    static constexpr int32_t kMaxMessages = 65536;
    static constexpr int32_t kMaxParameters = 64;

    MessageSystemImpl();
    virtual ~MessageSystemImpl();
    MessageSystemImpl(const MessageSystemImpl&) = delete;
    MessageSystemImpl& operator=(const MessageSystemImpl&) = delete;

    // News ----------------------------------------------------------------------------------
    // Puts a message with its one parameter at the front of the queue and announces it.
    void AddMessage(const std::u16string& label, uint32_t objectId, bool cameraJump,
                    const std::u16string& parameter);
    // When announcing is on: selects the language folder named by the kind and plays the
    // label's "audio" entry, when it has one.
    void Announce(const std::u16string& label, const std::u16string& kind);
    void SetAnnounce(bool on) { m_Announce = on; }
    bool GetAnnounce() const { return m_Announce; }
    const NewsQueue& GetMessages() const { return m_Messages; }
    // Removes the message at the position (0 = newest); nothing past the end.
    void DeleteMessage(int32_t position);
    void ClearMessages() { m_Messages.clear(); }

    // Shortcomings of objects ---------------------------------------------------------------
    // Appends the label, without parameters, at the back of the object's list.
    void AddObjectMessage(const std::u16string& label, uint32_t objectId);
    // Appends the label with the name as its one parameter at the back of the object's list.
    void AddObjectMessageWithName(const std::u16string& label, uint32_t objectId,
                                  const std::u16string& name);
    // Puts the label with one parameter, or with the number's decimal text and a text, at the
    // front of the object's list.
    void AddObjectMessage1(const std::u16string& label, uint32_t objectId,
                           const std::u16string& parameter);
    void AddObjectMessage2(const std::u16string& label, uint32_t objectId, uint8_t number,
                           const std::u16string& text);
    // The object's list; an object without one gets an empty list, which stays.
    const ObjectMessages& GetObjectMessages(uint32_t objectId);
    void RemoveObject(uint32_t objectId) { m_ObjectMessages.erase(objectId); }
    void ClearObjectMessages() { m_ObjectMessages.clear(); }

    // The section "messagesystem": the news queue, newest first. Save returns false at the
    // first section or value it cannot write, leaving every section it entered. Load replaces
    // the queue by the saved one and empties the object lists (both are emptied when the
    // section is missing); a missing value or a count that is negative, too large or beyond
    // the messages the file holds refuses the section with a log entry and leaves the message
    // system as it was. The version is not used.
    bool Save(int32_t version = 0);
    bool Load(int32_t version = 0);

    // The names other parts of the game use for the same operations.
    void ClearQueue() { ClearMessages(); }
    void ClearMap() { ClearObjectMessages(); }
    void DeleteAllMessages() { ClearMessages(); }

protected:
    // Plays an announcement of the "." folder once at volume 0.4.
    virtual void PlaySound(const std::string& name);

private:
    NewsQueue m_Messages;
    std::unordered_map<uint32_t, ObjectMessages> m_ObjectMessages;
    bool m_Announce = true;
};

TAMBER_DECLARE_SYSTEM(MESSAGESYSTEM, MessageSystemImpl)
