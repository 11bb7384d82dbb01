#pragma once
// The news menu: the news messages older than the one in the top bar's news line, twelve
// lines at a time (a one-line message takes one, a longer one two), paged by a scroll bar,
// each row with its delete button; one button deletes every message. A row click moves the
// camera to the message's object and selects it; the keys N and B step to the next and the
// previous message and jump to it, whether the menu is open or not. The list is read anew
// from the message queue every half second, after every delete and every selection.
//
// The top bar opens and closes the menu and takes the newest message's text, object and
// deletion from it.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

struct EventData;
struct NewsMessage;
class GUIBase;
class GraphicButton;
class Picture;
class ScrollBar;
class Text;
class TextButton;

class NewsMenuImpl : public GUIScreen
{
public:
    static constexpr size_t kRows = 12;
    // Key codes of N and B, and the characters the handlers answer to (lower-case n and b).
    static constexpr int32_t kKeyN = 78;
    static constexpr int32_t kKeyB = 66;

    NewsMenuImpl();
    ~NewsMenuImpl() override;

    // Loads "newsmenu.txt", looks up its widgets, makes the twelve rows, registers N and B and
    // starts the half-second refresh; false when the layout or a widget is missing.
    bool Init();
    // Stops the refresh, removes the keys and the layer, and resets.
    void Exit();
    void Destroy() { Exit(); }
    // Shows the menu and fills the list; nothing before a successful Init.
    void Show();
    // Hides the menu and tells the listeners of its layer (event 15); nothing before Init.
    void Hide();
    // Clears every widget pointer, the row tables and the current message.
    void Reset();

    // Fills the rows from the message queue at the scroll position.
    void UpdateList();
    void RefreshList() { UpdateList(); }

    // The newest message: its text (empty without one), its object (0 without one), deleting it.
    std::u16string GetLatestMessageText() const;
    uint32_t GetLatestMessageObject() const;
    void DeleteLatestMessage();
    // Moves the camera to the object (not under zoom lock; in ground mode no jump) and selects
    // it.
    static void JumpToObject(uint32_t objectId);
    // A message's text from the language folder "message": its label with "#" replaced by up
    // to two parameters. A message with more parameters gets a debug-log entry and its text
    // with the first two; false then (the news line shows nothing for it).
    static bool ComposeText(const NewsMessage& message, std::u16string& text, int32_t line);

    // Handlers.
    void DeleteAllPressed();
    void DeleteRowPressed(GUIBase* sender);
    void DeletePressed(GUIBase* sender) { DeleteRowPressed(sender); }
    void RowPressed(GUIBase* sender);
    bool NextPressed(const EventData& event);
    bool BackPressed(const EventData& event);

    uint32_t GetCurrentIndex() const { return m_CurrentIndex; }
    void SetCurrentIndex(uint32_t index) { m_CurrentIndex = index; }
    const std::vector<TextButton*>& GetRowTexts() const { return m_RowTexts; }
    const std::vector<GraphicButton*>& GetRowDeleteButtons() const { return m_RowDeleteButtons; }
    ScrollBar* GetScrollBar() const { return m_Scroll; }
    GraphicButton* GetDeleteAllButton() const { return m_DeleteAll; }
    GraphicButton* GetExitButton() const { return m_Exit; }

private:
    void CreateRows();

    GraphicButton* m_DeleteAll = nullptr;
    GraphicButton* m_Exit = nullptr;
    Picture* m_Background = nullptr;
    Text* m_DeleteAllText = nullptr;
    ScrollBar* m_Scroll = nullptr;
    TextButton* m_RowTemplate = nullptr;
    GraphicButton* m_DeleteTemplate = nullptr;
    std::vector<TextButton*> m_RowTexts;
    std::vector<GraphicButton*> m_RowDeleteButtons;
    uint32_t m_CurrentIndex = 0;
};

TAMBER_DECLARE_SYSTEM(NEWSMENU, NewsMenuImpl)
