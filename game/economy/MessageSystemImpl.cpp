/*
 * Keeps the news queue and the lists of shortcomings per object, and saves and loads the news. A
 * new message goes to the front of the queue and is then announced through the language and audio
 * systems. The object lists are a separate store that no save holds, so a successful Load empties
 * them. Load reads into a local queue and swaps it in only when every entry was read.
 */
#include "game/economy/MessageSystemImpl.h"

#include "game/ai/AILog.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/data/Conversions.h"
#include "game/economy/EconomyHelpers.h"
#include "game/gui/LanguageImpl.h"
#include "game/world/LoadSaveImpl.h"

#include <string>
#include <utility>

TAMBER_DEFINE_SYSTEM(MESSAGESYSTEM, MessageSystemImpl)

namespace
{
constexpr char16_t kMessageSourceFile[] = u".\\Source\\MessageSystem";
constexpr char kMessageSection[] = "messagesystem";

// The constant false lets Load log and refuse in one return statement.
bool RefuseMessages(uint32_t line, std::u16string_view text, int64_t value)
{
    ai::LogConsoleNumber(kMessageSourceFile, line, text, value);
    return false;
}

// A "size" under the current element that the file really holds that many indexed entries
// for; false for a missing, negative or too large count.
bool ReadCount(LoadSaveImpl& save, int32_t limit, bool sections, int32_t& count)
{
    // The limit is tested before any container is sized by the count, so a damaged file cannot ask
    // for a huge allocation.
    if (!save.ReadValue("size", count) || count < 0 || count > limit)
        return false;
    // Entries that are sections are counted in advance: a size of 5 with 3 sections is refused.
    // Parameters are plain values, and a missing one shows when LoadMessage reads it.
    if (sections)
        return save.IndexedChildren(static_cast<uint32_t>(count)).size() >=
               static_cast<size_t>(count);
    return true;
}

// Fills the message while reading, so after false it may be half filled and has to be thrown away,
// as Load does.
bool LoadMessage(LoadSaveImpl& save, NewsMessage& message)
{
    int32_t count = 0;
    if (!save.ReadWString("label", message.label) || !save.ReadInt("objectid", message.objectId) ||
        !save.ReadBool("camerajump", message.cameraJump) ||
        !ReadCount(save, MessageSystemImpl::kMaxParameters, false, count))
        return false;
    message.parameters.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        if (!save.ReadWString(std::to_string(i), message.parameters[static_cast<size_t>(i)]))
            return false;
    return true;
}
} // namespace

MessageSystemImpl::MessageSystemImpl() = default;

MessageSystemImpl::~MessageSystemImpl() = default;

void MessageSystemImpl::AddMessage(const std::u16string& label, uint32_t objectId, bool cameraJump,
                                   const std::u16string& parameter)
{
    // The one parameter is stored even when it is empty.
    m_Messages.push_front(NewsMessage{label, {parameter}, objectId, cameraJump});
    Announce(label, u"message");
}

void MessageSystemImpl::Announce(const std::u16string& label, const std::u16string& kind)
{
    if (!m_Announce)
        return;
    // The folder stays selected afterwards. With announcing off the function has already returned
    // and the selection is untouched.
    LANGUAGE().SelectFolder(kind);
    const std::string sound = WideToNarrow(LANGUAGE().GetAudio(label));
    if (!sound.empty())
        PlaySound(sound);
}

void MessageSystemImpl::PlaySound(const std::string& name)
{
    AUDIOSYSTEM().PlaySoundFile(name, ".", 1, 0.4f);
}

void MessageSystemImpl::DeleteMessage(int32_t position)
{
    // The sign is tested before the cast to an unsigned type. Older messages move up by one, so
    // after deleting position 0 the former 1 is 0; deleting several by position has to begin with
    // the highest.
    if (position >= 0 && static_cast<size_t>(position) < m_Messages.size())
        m_Messages.erase(m_Messages.begin() + position);
}

void MessageSystemImpl::AddObjectMessage(const std::u16string& label, uint32_t objectId)
{
    m_ObjectMessages[objectId].push_back(ObjectMessage{label, {}});
}

void MessageSystemImpl::AddObjectMessageWithName(const std::u16string& label, uint32_t objectId,
                                                 const std::u16string& name)
{
    m_ObjectMessages[objectId].push_back(ObjectMessage{label, {name}});
}

void MessageSystemImpl::AddObjectMessage1(const std::u16string& label, uint32_t objectId,
                                          const std::u16string& parameter)
{
    // Goes to the front, unlike the two functions above: adding A with AddObjectMessage, B here
    // and C with AddObjectMessage again gives B, A, C.
    m_ObjectMessages[objectId].push_front(ObjectMessage{label, {parameter}});
}

void MessageSystemImpl::AddObjectMessage2(const std::u16string& label, uint32_t objectId,
                                          uint8_t number, const std::u16string& text)
{
    // to_string promotes the uint8_t to int, so 7 becomes the text "7" and not a character. The
    // number fills the first placeholder, the text the second.
    m_ObjectMessages[objectId].push_front(
        ObjectMessage{label, {NarrowToWide(std::to_string(number)), text}});
}

const MessageSystemImpl::ObjectMessages& MessageSystemImpl::GetObjectMessages(uint32_t objectId)
{
    // The reference stays valid while other objects are added, but not after RemoveObject,
    // ClearObjectMessages or a Load that empties the lists.
    return m_ObjectMessages[objectId];
}

bool MessageSystemImpl::Save(int32_t)
{
    LoadSaveImpl& save = XMLDOCUMENT();
    LoadSaveImpl::ScopedSection section(kMessageSection);
    if (!section.IsOpen() || !save.WriteLong("size", static_cast<int32_t>(m_Messages.size())))
        return false;
    // Entries are named by their position, "0" being the newest, and Load opens them by the same
    // names, which keeps the order.
    for (size_t i = 0; i < m_Messages.size(); ++i)
    {
        const NewsMessage& message = m_Messages[i];
        // Closes at the end of each pass, so the next entry lies beside this one and not inside
        // it.
        LoadSaveImpl::ScopedSection entry(std::to_string(i));
        if (!entry.IsOpen() || !save.WriteWString("label", message.label) ||
            !save.WriteInt("objectid", message.objectId) ||
            !save.WriteBool("camerajump", message.cameraJump) ||
            !save.WriteLong("size", static_cast<int32_t>(message.parameters.size())))
            return false;
        for (size_t p = 0; p < message.parameters.size(); ++p)
            if (!save.WriteWString(std::to_string(p), message.parameters[p]))
                return false;
    }
    return true;
}

bool MessageSystemImpl::Load(int32_t)
{
    LoadSaveImpl& save = XMLDOCUMENT();
    LoadSaveImpl::ScopedSection section(kMessageSection);
    if (!section.IsOpen())
    {
        ClearMessages();
        ClearObjectMessages();
        return false;
    }
    int32_t count = 0;
    if (!ReadCount(save, kMaxMessages, true, count))
        return RefuseMessages(__LINE__, u"MessageSystem: invalid message count #", count);
    // A damaged entry returns from the loop with m_Messages and the object lists still unchanged.
    NewsQueue messages(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        LoadSaveImpl::ScopedSection entry(std::to_string(i));
        if (!entry.IsOpen() || !LoadMessage(save, messages[static_cast<size_t>(i)]))
            return RefuseMessages(__LINE__, u"MessageSystem: message # is damaged", i);
    }
    m_Messages = std::move(messages);
    ClearObjectMessages();
    return true;
}
