#pragma once
// A table of cell widgets (texts, text buttons, pictures) in a rectangle, on one grid whose step
// is the largest cell width and height, scrolled by a horizontal and a vertical scroll bar that
// the list box makes and places itself. The cells live in the list box's own registries; the
// list box decides which are shown and where. A scroll fires the list box's event 12.
#include "game/gui/Layer.h"

#include <vector>

class ListBox : public Layer
{
public:
    ListBox(const std::u16string& name, GUIBase* parent);
    ~ListBox() override;

    // Also moves the list box to the end of its parent's list boxes.
    void BringToFront() override;
    bool Update() override;

    // Shrinking queues the cells of the removed columns and rows for deletion.
    void SetTableSize(uint16_t columns, uint16_t rows);
    // Appends an empty row when row is the row count; false otherwise (and without columns).
    bool AddRow(uint16_t row);
    // Deletes the row's cells and moves the rows below up.
    void RemoveItem(uint16_t row);
    // Deletes the cell's widget and leaves the cell empty; cells outside the table are ignored.
    void DeleteCell(uint16_t column, uint16_t row);
    uint16_t GetRowCount() const;
    uint16_t GetColumnCount() const { return static_cast<uint16_t>(m_Table.size()); }
    // Deletes every cell; no columns remain.
    void Clear();

    void SetScrollBarSize(uint16_t width, uint16_t height);
    void GetScrollBarSize(uint16_t& width, uint16_t& height) const;
    void SetAlwaysShowHorizontal(bool on);
    bool IsAlwaysShowHorizontal() const;
    void SetAlwaysShowVertical(bool on);
    bool IsAlwaysShowVertical() const;

    // A new cell widget there, the table grown to hold it; a widget in the cell is deleted.
    Text* CreateTextCell(uint16_t column, uint16_t row, const std::u16string& name);
    TextButton* CreateTextButtonCell(uint16_t column, uint16_t row, const std::u16string& name);
    // Null outside the table, for an empty cell or another kind of widget.
    Text* GetTextCell(uint16_t column, uint16_t row) const;
    TextButton* GetTextButtonCell(uint16_t column, uint16_t row) const;
    GUIBase* GetCell(uint16_t column, uint16_t row) const;

    ScrollBar* GetHorizontalScrollBar() const { return m_Horizontal; }
    ScrollBar* GetVerticalScrollBar() const { return m_Vertical; }
    // A scroll bar moved: rearranges and fires event 12.
    void OnScrolled();

private:
    void PrepareCell(uint16_t column, uint16_t row);
    void HideScrollBars();

    std::vector<std::vector<GUIBase*>> m_Table; // [column][row]
    ScrollBar* m_Horizontal = nullptr;
    ScrollBar* m_Vertical = nullptr;
};
