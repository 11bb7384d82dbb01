#pragma once
// A drop-down choice list from a layout: a layer with a head picture ("popupbackmid"), a
// column of text buttons ("text" cells) that show a window of the entries, and a scroll bar
// ("scroll") that moves the window over a longer list. The owner fills it with entries (shown
// text, label, value), opens it at a position and learns of the choice by the list layer's
// moved event (12), after which it reads the selected text or value.
#include <cstdint>
#include <string>
#include <vector>

class GUIBase;
class Layer;
class Picture;
class ScrollBar;
class TextButton;

class PopUpList
{
public:
    PopUpList();
    virtual ~PopUpList();
    PopUpList(const PopUpList&) = delete;
    PopUpList& operator=(const PopUpList&) = delete;

    // Loads the layout and binds it; false (and no layer left behind) when the layout does
    // not load or a widget is missing.
    bool Init(const std::string& fileName, const std::string& folder);
    void AddEntry(const std::u16string& text, const std::u16string& label, int32_t value);
    void ClearEntries();
    size_t GetEntryCount() const { return m_Texts.size(); }
    // Shows the list with the entries from the scroll position on.
    void Open();
    void Close();
    // Moves the head picture to the relative position, the scroll bar and the entry buttons
    // by the same offset.
    void SetPosition(float x, float y);
    void GetSize(float& x, float& y) const;
    Layer* GetListLayer() const { return m_ListLayer; }
    ScrollBar* GetScrollBar() const { return m_ScrollBar; }
    // The visible entry slots, in order.
    const std::vector<TextButton*>& GetEntryButtons() const { return m_Slots; }
    int32_t GetSelectedIndex() const { return m_SelectedIndex; }
    // Out of range: logged, an empty text and the value 0.
    std::u16string GetSelectedText() const;
    int32_t GetSelectedValue() const;
    // Removes the list layer from the GUI and forgets everything.
    void Destroy();

    void UpdateScrollRange();
    void FillEntries();
    void ShowAll();
    void OnEntryPressed(GUIBase* sender);
    void OnLayerClicked();

private:
    void Reset();
    void Choose();
    void LogOutOfRange(uint32_t line) const;

    std::vector<std::u16string> m_Texts;
    std::vector<std::u16string> m_Labels;
    std::vector<int32_t> m_Values;
    Layer* m_ListLayer = nullptr;
    Picture* m_Head = nullptr;
    ScrollBar* m_ScrollBar = nullptr;
    std::vector<std::vector<TextButton*>> m_Table;
    // Every entry button, row by row; the first row's are the slots.
    std::vector<TextButton*> m_Buttons;
    std::vector<TextButton*> m_Slots;
    int32_t m_SelectedIndex = 0;
};
