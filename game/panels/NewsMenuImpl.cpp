/*
 * Shows the message queue as a scrollable list whose entries can be deleted or clicked to move the
 * camera to the object concerned. Init builds a fixed set of row widgets from two hidden
 * templates, and UpdateList fills them from the queue again after each scroll, click, key or
 * deletion and on a half-second timer. A row keeps only its offset from the scroll position, so
 * its queue index is the scroll position plus that offset. m_CurrentIndex holds the selected queue
 * index, shared by the rows and the two keys. The message at the front of the queue can also be
 * read and deleted without the list.
 */
#include "game/panels/NewsMenuImpl.h"

#include "game/data/LogFiles.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/shell/EventData.h"
#include "game/world/GameObjectManager.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(NEWSMENU, NewsMenuImpl)

namespace
{
const char16_t* const kSource = u".\\Application\\Source\\NewsMenu";
// Line steps of the rows, as fractions of the screen's height: one text line, and two.
constexpr float kOneLine = 0.02734375f;
constexpr float kTwoLines = 0.0546875f;
// Code of the small letter n. NextPressed compares the typed character with it, so a capital N,
// code 78, is ignored.
constexpr int32_t kCharN = 110;
constexpr int32_t kCharB = 98;
} // namespace

NewsMenuImpl::NewsMenuImpl() : GUIScreen("newsmenu.txt") {}

NewsMenuImpl::~NewsMenuImpl() = default;

// The row vectors are emptied along with the pointers because CreateRows appends; without this a
// second Init would leave pointers to the old rows in front.
void NewsMenuImpl::Reset()
{
    m_DeleteAll = m_Exit = nullptr;
    m_Background = nullptr;
    m_DeleteAllText = nullptr;
    m_Scroll = nullptr;
    m_RowTemplate = nullptr;
    m_DeleteTemplate = nullptr;
    m_RowTexts.clear();
    m_RowDeleteButtons.clear();
    m_CurrentIndex = 0;
}

bool NewsMenuImpl::Init()
{
    Reset();
    if (!LoadLayout())
        return false;
    if (!Find(m_DeleteAll, u"deleteallnews") || !Find(m_Exit, u"newsmenuexit") ||
        !Find(m_Background, u"newsmenuback") || !Find(m_DeleteAllText, u"deleteallbuttontext") ||
        !Find(m_RowTemplate, u"news2") || !Find(m_DeleteTemplate, u"delnews") ||
        !Find(m_Scroll, u"scroll"))
        return false;
    // The templates stay hidden for good. They only supply position, size, font, texture and hint
    // text for the rows.
    m_RowTemplate->SetVisible(false);
    m_RowTemplate->SetTextAlignment(5);
    m_DeleteTemplate->SetVisible(false);

    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"NewsMenu");
    m_DeleteAllText->SetSourceText(language.GetText(u"DeleteAll"));
    m_DeleteAllText->SetTextAlignment(15);
    m_DeleteAllText->SetTextColor(0, 0, 0, 255);

    m_DeleteAll->AddEventHandler(GUIBase::EventLeftClick, [this] { DeleteAllPressed(); });
    m_Exit->AddEventHandler(GUIBase::EventLeftClick, [this] { Hide(); });
    m_Scroll->SetArrowStep(1);
    // A page is as many messages as there are rows, although fewer fit when some texts take two
    // lines.
    m_Scroll->SetPageStep(static_cast<int32_t>(kRows));
    m_Scroll->SetThumbStep(1);
    m_Scroll->AddEventHandler(GUIBase::EventMoved, [this] { UpdateList(); });

    // The rows must exist before the timer and the scroll handler can call UpdateList, which walks
    // both row vectors.
    CreateRows();
    Hide();
    RegisterHandler(
        "NewsMenuImpl::NextPressed", [this](const EventData& event) { return NextPressed(event); },
        evtChar, kKeyN);
    RegisterHandler(
        "NewsMenuImpl::BackPressed", [this](const EventData& event) { return BackPressed(event); },
        evtChar, kKeyB);
    // The list reads the queue on this timer, so new messages appear without anyone notifying the
    // screen.
    AddTimer(
        0.5f, [this] { UpdateList(); }, true);
    return true;
}

// Makes kRows pairs of a text row and a delete button. Both vectors are filled together, so the
// same index always means the same line of the list; UpdateList and Show depend on that.
void NewsMenuImpl::CreateRows()
{
    Layer* layer = GetLayer();
    std::string file, folder;
    m_DeleteTemplate->GetStateTexture(0, file, folder);
    float offsetX = 0.0f, offsetY = 0.0f, scaleX = 1.0f, scaleY = 1.0f;
    m_DeleteTemplate->GetStateTextureOffset(0, offsetX, offsetY);
    m_DeleteTemplate->GetStateTextureScale(0, scaleX, scaleY);
    for (size_t i = 0; i < kRows; ++i)
    {
        TextButton* row = layer->CreateTextButton(u"news2_" + Decimal(i));
        row->SetVisible(false);
        row->SetTextAlignment(5);
        row->SetBackgroundColor(0, 0, 0, 0);
        row->SetSelectColor(0, 255, 0, 255);
        // The rows share one handler, which tells them apart by the sender's user data. UpdateList
        // sets that value, so it changes with the contents.
        row->AddEventHandlerWithSender(GUIBase::EventLeftPressed,
                                       [this](GUIBase* sender) { RowPressed(sender); });
        m_RowTexts.push_back(row);

        GraphicButton* remove = layer->CreateGraphicButton(u"delnews_" + Decimal(i));
        remove->SetVisible(false);
        remove->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                          [this](GUIBase* sender) { DeleteRowPressed(sender); });
        // Only state 0 is given a texture here; the states differ by the grey factor set below,
        // for example 0.7 while pressed and 1.1 while touched.
        remove->SetUseVertexColor(true);
        remove->SetStateTexture(0, file, folder);
        remove->SetStateTextureOffset(0, offsetX, offsetY);
        remove->SetStateTextureScale(0, scaleX, scaleY);
        // Our states: 0 up, 1 down, 2 up and touched, 3 down and touched, 4 disabled.
        const float factors[5] = {1.0f, 0.7f, 1.1f, 0.8f, 0.6f};
        for (int32_t state = 0; state < 5; ++state)
            remove->SetStateVertexColor(state, factors[state], factors[state], factors[state],
                                        1.0f);
        remove->SetHintText(m_DeleteTemplate->GetHintText());
        m_RowDeleteButtons.push_back(remove);
    }
}

void NewsMenuImpl::Exit()
{
    // The base class goes first, while the members are still set; Reset then drops the pointers to
    // the layer's widgets.
    GUIScreen::Exit();
    Reset();
}

void NewsMenuImpl::Show()
{
    if (!IsInitialised())
        return;
    // The rows are filled after the layer is shown, so the screen opens with the queue's present
    // contents and need not wait for the timer.
    SetShown(true);
    UpdateList();
    for (GUIBase* widget :
         std::initializer_list<GUIBase*>{m_DeleteAll, m_Exit, m_DeleteAllText, m_Scroll})
        widget->Update();
    for (size_t i = 0; i < m_RowTexts.size(); ++i)
    {
        m_RowTexts[i]->Update();
        m_RowDeleteButtons[i]->Update();
    }
}

void NewsMenuImpl::Hide()
{
    if (!IsInitialised())
        return;
    // Besides hiding the layer this fires its cancel event, also on the call from Init.
    SetShown(false);
    GetLayer()->FireEvent(GUIBase::EventCancel);
}

// ---- texts -----------------------------------------------------------------------------------

bool NewsMenuImpl::ComposeText(const NewsMessage& message, std::u16string& text, int32_t line)
{
    // Texts are looked up in the selected folder, and other code selects folders too, so it is
    // chosen anew for each message. The parameter line serves only the log entry.
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"message");
    switch (message.parameters.size())
    {
    case 0:
        text = language.GetText(message.label);
        return true;
    case 1:
        text = language.GetTextWithArgument(message.label, message.parameters[0]);
        return true;
    case 2:
        text = language.GetTextWithTwoArguments(message.label, message.parameters[0],
                                                message.parameters[1]);
        return true;
    default:
    {
        // The message's own text with what it can show, never a text left from another one
        // (composed first: the log's translation selects a folder of its own).
        text = language.GetTextWithTwoArguments(message.label, message.parameters[0],
                                                message.parameters[1]);
        // The text is already complete here. The false result makes GetLatestMessageText return an
        // empty string, whereas UpdateList ignores it and shows the text with the first two
        // parameters.
        LogFiles& log = LOGFILES();
        log.m_File = kSource;
        log.m_Line = static_cast<uint32_t>(line);
        log.WriteDebugEntry(u"Messagesystem has more than 2 Parameters!");
        return false;
    }
    }
}

std::u16string NewsMenuImpl::GetLatestMessageText() const
{
    const MessageSystemImpl::NewsQueue& queue = MESSAGESYSTEM().GetMessages();
    std::u16string text;
    if (queue.empty() || !ComposeText(queue.front(), text, 369))
        return std::u16string();
    return text;
}

uint32_t NewsMenuImpl::GetLatestMessageObject() const
{
    const MessageSystemImpl::NewsQueue& queue = MESSAGESYSTEM().GetMessages();
    // An empty queue gives 0, the same value as a message without an object.
    return queue.empty() ? 0 : queue.front().objectId;
}

void NewsMenuImpl::DeleteLatestMessage()
{
    MESSAGESYSTEM().DeleteMessage(0);
}

// ---- the list --------------------------------------------------------------------------------

void NewsMenuImpl::UpdateList()
{
    // Recomputes the whole list from the queue and the scroll position. Rows beyond the end of the
    // queue or of the line budget are hidden, not destroyed.
    if (!IsInitialised())
        return;
    LANGUAGE().SelectFolder(u"message");
    const MessageSystemImpl::NewsQueue& queue = MESSAGESYSTEM().GetMessages();
    // The scroll bar works with signed 32-bit positions, so the queue size is capped before the
    // conversion.
    const int32_t count = static_cast<int32_t>(std::min<size_t>(queue.size(), INT32_MAX));
    m_DeleteAll->SetDisabled(count == 0);
    m_DeleteAll->Update();

    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    // Position, size and font are read from the templates on each pass, and x, y, dx and dy start
    // there again; y and dy then move down row by row.
    m_RowTemplate->GetPosition(x, y);
    m_RowTemplate->GetSize(width, height);
    uint16_t fontWidth = 0, fontHeight = 0;
    std::string face, fontFolder;
    m_RowTemplate->GetFont(fontWidth, fontHeight, face, fontFolder);
    float dx = 0.0f, dy = 0.0f, deleteWidth = 0.0f, deleteHeight = 0.0f;
    m_DeleteTemplate->GetPosition(dx, dy);
    m_DeleteTemplate->GetSize(deleteWidth, deleteHeight);

    // With 10 messages the range is 0 to 9, and with none it is 0 to 0 and not -1.
    const int32_t maximum = std::max(count - 1, 0);
    m_Scroll->SetThumbRange(0, maximum);
    // Deletions can leave the thumb beyond the end. At position 7 with 3 messages left, the
    // maximum is 2 and the list starts at 2.
    const int32_t first = std::min(m_Scroll->GetThumbPos(), maximum);
    m_Scroll->SetThumbPos(first);
    m_Scroll->Update();

    // Message `first` itself is the top bar's news line (when the list starts at the newest);
    // the rows show the messages after it.
    size_t next = static_cast<size_t>(first);
    // The test keeps next at 0 for an empty queue. With a single message next becomes 1, which
    // equals the size, so no row is used.
    if (next < queue.size())
        ++next;
    // Counts text lines, not rows: a one-line message costs 1 and a longer one costs 2, so long
    // messages leave some of the row widgets unused.
    int16_t budget = static_cast<int16_t>(kRows);
    uint32_t k = 0;
    for (size_t i = 0; i < m_RowTexts.size(); ++i)
    {
        TextButton* row = m_RowTexts[i];
        GraphicButton* remove = m_RowDeleteButtons[i];
        const bool used = next < queue.size() && budget > 0;
        row->SetVisible(used);
        remove->SetVisible(used);
        if (used)
        {
            // Raised before use because message first is skipped: with first at 3, the top row
            // gets k = 1 and shows queue[4]. The click handlers rebuild the index from the same
            // sum.
            ++k;
            const NewsMessage& message = queue[next++];
            row->SetPosition(x, y);
            // Double height first, so that a long text has room to wrap before its lines are
            // counted below.
            row->SetSize(width, height * 2.0f);
            row->SetFont(fontWidth, fontHeight, face, fontFolder);
            remove->SetPosition(dx, dy);
            remove->SetSize(deleteWidth, deleteHeight);
            row->SetUserData(k);
            remove->SetUserData(k);
            // A message without an object has nowhere to jump to, so its row cannot be clicked;
            // its delete button still works.
            row->SetDisabled(message.objectId == 0);
            if (m_CurrentIndex == static_cast<uint32_t>(first) + k)
                row->SetTextColor(0, 255, 0, 255);
            else
                row->SetTextColor(255, 255, 0, 255);
            std::u16string text;
            ComposeText(message, text, 286);
            row->SetSourceText(text);
        }
        // The line count is read only after this update, which applies the new text, font and
        // size.
        row->Update();
        if (used)
        {
            if (row->GetLineCount() == 1)
            {
                // One line is enough, so the row shrinks to the template's height and the next one
                // follows closely.
                row->SetSize(width, height);
                row->Update();
                y += kOneLine;
                dy += kOneLine;
            }
            else
            {
                // Takes the second line from the budget; the first is taken at the end of the
                // loop. If only one line was left, the budget reaches 0 here and the row is hidden
                // because half of it would not fit. With two left it drops to 1 and the row stays.
                --budget;
                if (budget == 0)
                {
                    row->SetVisible(false);
                    remove->SetVisible(false);
                }
                y += kTwoLines;
                dy += kTwoLines;
            }
        }
        row->Update();
        remove->Update();
        // Also runs for unused rows, where the budget may go below 0; the signed type and the test
        // for more than 0 allow for that.
        --budget;
    }
}

// ---- handlers --------------------------------------------------------------------------------

void NewsMenuImpl::DeleteRowPressed(GUIBase* sender)
{
    if (!sender || !IsInitialised())
        return;
    // Offset plus scroll position gives the queue index: the second row at scroll position 3
    // deletes message 5.
    MESSAGESYSTEM().DeleteMessage(static_cast<int32_t>(sender->GetUserData()) +
                                  m_Scroll->GetThumbPos());
    UpdateList();
}

void NewsMenuImpl::DeleteAllPressed()
{
    MESSAGESYSTEM().DeleteAllMessages();
    UpdateList();
}

// A locked zoom blocks both the camera jump and the selection. In gravity mode the camera stays
// where it is, but the object is still selected.
void NewsMenuImpl::JumpToObject(uint32_t objectId)
{
    DirectCameraControllerImpl& camera = DIRECTCAMERACONTROLLER();
    if (camera.IsZoomLocked())
        return;
    if (!camera.IsGravityMode())
        if (std::shared_ptr<GameObject> object = GAMEOBJECTMANAGER().FindObject(objectId))
            camera.JumpToObject(object);
    TEST().SelectObject(objectId, false);
}

void NewsMenuImpl::RowPressed(GUIBase* sender)
{
    if (!sender || !IsInitialised())
        return;
    const uint32_t index =
        static_cast<uint32_t>(m_Scroll->GetThumbPos()) + sender->GetUserData();
    m_CurrentIndex = index;
    const MessageSystemImpl::NewsQueue& queue = MESSAGESYSTEM().GetMessages();
    // The queue may have shrunk since the rows were last filled, so the index is checked before it
    // is used. The list is refreshed either way, which also moves the green colour to the new row.
    if (index < queue.size())
        JumpToObject(queue[index].objectId);
    UpdateList();
}

bool NewsMenuImpl::NextPressed(const EventData& event)
{
    if (event.value != kCharN || !IsInitialised())
        return false;
    const MessageSystemImpl::NewsQueue& queue = MESSAGESYSTEM().GetMessages();
    // Must come before the subtraction below, since size() - 1 on an empty queue would wrap to a
    // huge unsigned number.
    if (queue.empty())
        return false;
    const uint32_t last = static_cast<uint32_t>(queue.size() - 1);
    if (m_CurrentIndex < last)
        ++m_CurrentIndex;
    // Deletions do not adjust m_CurrentIndex, so it can lie beyond the end: with 9 stored and 5
    // messages left it becomes 4. At the last message the key jumps to the same object again.
    m_CurrentIndex = std::min(m_CurrentIndex, last);
    JumpToObject(queue[m_CurrentIndex].objectId);
    UpdateList();
    return false;
}

bool NewsMenuImpl::BackPressed(const EventData& event)
{
    if (event.value != kCharB || !IsInitialised())
        return false;
    // Stops at 0, since the index is unsigned and would wrap. The step back comes before the
    // limit: 9 with 5 messages left goes to 8 and then to 4, the last message.
    if (m_CurrentIndex > 0)
        --m_CurrentIndex;
    const MessageSystemImpl::NewsQueue& queue = MESSAGESYSTEM().GetMessages();
    if (queue.empty())
        return false;
    m_CurrentIndex = std::min(m_CurrentIndex, static_cast<uint32_t>(queue.size() - 1));
    JumpToObject(queue[m_CurrentIndex].objectId);
    UpdateList();
    return false;
}
