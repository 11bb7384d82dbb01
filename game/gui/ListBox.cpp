/*
 * Lays out a column-by-column table of cell widgets as a scrolled window onto a uniform grid. The
 * methods that change the table keep its columns equally long, since the row count is read from
 * the first column alone. They touch only the table and its widgets; Update then measures the
 * cells, sizes the scroll bars and shows the cells that fit. A bar's thumb position is the index
 * of the first shown column or row, so a scroll comes back through OnScrolled into another Update.
 */
#include "game/gui/ListBox.h"

#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/gui/WidgetKeys.h"

#include <algorithm>

ListBox::ListBox(const std::u16string& name, GUIBase* parent) : GUIBase(parent), Layer(name, parent)
{
    SetName(name);
    SetIgnoreMouse(false);
    SetPropertySource(u".\\Source\\ListBox");
    (void)(AddUShort(WidgetKeys::ScrollBarWidth, 16) &&
           AddUShort(WidgetKeys::ScrollBarHeight, 16) &&
           AddBool(WidgetKeys::ScrollBarHorz, false) && AddBool(WidgetKeys::ScrollBarVert, false));
}

ListBox::~ListBox() = default;

uint16_t ListBox::GetRowCount() const
{
    return m_Table.empty() ? 0 : static_cast<uint16_t>(m_Table.front().size());
}

void ListBox::SetTableSize(uint16_t columns, uint16_t rows)
{
    while (m_Table.size() > columns)
    {
        for (GUIBase* cell : m_Table.back())
            RemoveWidget(cell);
        m_Table.pop_back();
    }
    const size_t keep = m_Table.empty() ? 0 : m_Table.front().size();
    // New columns start with the present row count, so all columns match before the rows change:
    // going from 2 columns of 3 rows to 3 columns of 5, the third starts with 3 empty cells and
    // then grows to 5 with the others.
    m_Table.resize(columns, std::vector<GUIBase*>(keep, nullptr));
    if (m_Table.empty())
        return;
    for (auto& column : m_Table)
    {
        for (size_t row = rows; row < column.size(); ++row)
            RemoveWidget(column[row]);
        column.resize(rows, nullptr);
    }
}

bool ListBox::AddRow(uint16_t row)
{
    // With 3 rows only row 3 is accepted, so rows can be appended but not inserted.
    if (m_Table.empty() || row != GetRowCount())
        return false;
    for (auto& column : m_Table)
        column.insert(column.begin() + std::min<size_t>(row, column.size()), nullptr);
    return true;
}

void ListBox::RemoveItem(uint16_t row)
{
    if (m_Table.empty() || row >= GetRowCount())
        return;
    // The same index is erased from every column, which keeps the rows aligned; a row number that
    // a caller holds for a lower row is now one too high.
    for (auto& column : m_Table)
        if (row < column.size())
        {
            RemoveWidget(column[row]);
            column.erase(column.begin() + row);
        }
}

void ListBox::DeleteCell(uint16_t column, uint16_t row)
{
    if (column >= m_Table.size() || row >= m_Table[column].size())
        return;
    // Unlike RemoveItem, this leaves an empty slot, so no other cell changes its index.
    RemoveWidget(m_Table[column][row]);
    m_Table[column][row] = nullptr;
}

void ListBox::Clear()
{
    for (auto& column : m_Table)
        for (GUIBase* cell : column)
            RemoveWidget(cell);
    // The scroll bars are kept; the next Update hides them because the table is empty.
    m_Table.clear();
}

void ListBox::SetScrollBarSize(uint16_t width, uint16_t height)
{
    SetUShort(WidgetKeys::ScrollBarWidth, width);
    SetUShort(WidgetKeys::ScrollBarHeight, height);
}

void ListBox::GetScrollBarSize(uint16_t& width, uint16_t& height) const
{
    width = GetUShort(WidgetKeys::ScrollBarWidth);
    height = GetUShort(WidgetKeys::ScrollBarHeight);
}

void ListBox::SetAlwaysShowHorizontal(bool on)
{
    SetBool(WidgetKeys::ScrollBarHorz, on);
}
bool ListBox::IsAlwaysShowHorizontal() const
{
    return GetBool(WidgetKeys::ScrollBarHorz);
}
void ListBox::SetAlwaysShowVertical(bool on)
{
    SetBool(WidgetKeys::ScrollBarVert, on);
}
bool ListBox::IsAlwaysShowVertical() const
{
    return GetBool(WidgetKeys::ScrollBarVert);
}

void ListBox::PrepareCell(uint16_t column, uint16_t row)
{
    // Columns grow before rows, and new ones copy the current row count. For cell (4, 5) in a
    // table of 2 columns and 3 rows, there are first 5 columns of 3 rows, then all grow to 6 rows.
    // An empty table takes row + 1 rows at once.
    if (column >= m_Table.size())
    {
        const size_t rows = m_Table.empty() ? size_t(row) + 1 : m_Table.front().size();
        m_Table.resize(size_t(column) + 1, std::vector<GUIBase*>(rows, nullptr));
    }
    if (row >= m_Table.front().size())
        for (auto& each : m_Table)
            each.resize(size_t(row) + 1, nullptr);
    for (auto& each : m_Table)
        if (each.size() < m_Table.front().size())
            each.resize(m_Table.front().size(), nullptr);
    if (m_Table[column][row])
        DeleteCell(column, row);
}

Text* ListBox::CreateTextCell(uint16_t column, uint16_t row, const std::u16string& name)
{
    PrepareCell(column, row);
    Text* text = CreateText(name);
    m_Table[column][row] = text;
    return text;
}

TextButton* ListBox::CreateTextButtonCell(uint16_t column, uint16_t row, const std::u16string& name)
{
    PrepareCell(column, row);
    TextButton* button = CreateTextButton(name);
    m_Table[column][row] = button;
    return button;
}

GUIBase* ListBox::GetCell(uint16_t column, uint16_t row) const
{
    if (column >= m_Table.size() || row >= m_Table[column].size())
        return nullptr;
    return m_Table[column][row];
}

Text* ListBox::GetTextCell(uint16_t column, uint16_t row) const
{
    return dynamic_cast<Text*>(GetCell(column, row));
}

TextButton* ListBox::GetTextButtonCell(uint16_t column, uint16_t row) const
{
    return dynamic_cast<TextButton*>(GetCell(column, row));
}

void ListBox::HideScrollBars()
{
    for (ScrollBar* bar : {m_Horizontal, m_Vertical})
        if (bar)
        {
            bar->SetVisible(false);
            bar->Update();
        }
}

void ListBox::OnScrolled()
{
    // The cells are rearranged before the event, so its handlers find the new layout.
    Update();
    FireEvent(EventMoved);
}

bool ListBox::Update()
{
    if (m_Table.empty() || !IsVisibleInHierarchy())
    {
        HideScrollBars();
        return Layer::Update();
    }
    bool all = GUIBase::Update();
    uint16_t cellWidth = 0, cellHeight = 0;
    for (auto& column : m_Table)
        for (GUIBase* cell : column)
            if (cell)
            {
                // The call stands left of && so that a cell is updated even after an earlier one
                // reported false.
                all = cell->Update() && all;
                uint16_t w, h;
                cell->GetPixelSize(w, h);
                cellWidth = std::max(cellWidth, w);
                cellHeight = std::max(cellHeight, h);
            }
    // Both sizes are divisors below, so a zero must not get past here; visible cells are hidden
    // instead.
    if (cellWidth == 0 || cellHeight == 0)
    {
        for (auto& column : m_Table)
            for (GUIBase* cell : column)
                if (cell && cell->IsVisible())
                {
                    cell->SetVisible(false);
                    cell->Update();
                }
        HideScrollBars();
        return Layer::Update() && all;
    }

    uint16_t width, height, barWidth, barHeight;
    GetPixelSize(width, height);
    GetScrollBarSize(barWidth, barHeight);
    const uint16_t columns = GetColumnCount(), rows = GetRowCount();
    // Only whole cells count: a width of 250 with cells 100 wide shows 2 columns.
    const uint16_t visibleColumns = static_cast<uint16_t>(width / cellWidth);
    uint16_t visibleRows = static_cast<uint16_t>(height / cellHeight);

    auto Make = [this](uint8_t adjustment)
    {
        ScrollBar* bar = CreateScrollBar(GetName());
        if (bar)
        {
            bar->SetAdjustment(adjustment);
            bar->SetUseColorBackground(true);
            bar->AddEventHandler(EventMoved, [this] { OnScrolled(); });
        }
        return bar;
    };
    if (!m_Horizontal)
        m_Horizontal = Make(0);
    if (!m_Vertical)
        m_Vertical = Make(1);
    if (!m_Horizontal || !m_Vertical)
        return false;

    // The horizontal bar is decided first because it takes height from the rows. With height 200,
    // cells 20 high and a bar of 16, 10 rows fit without it but 184 / 20 = 9 with it, which can in
    // turn call for the vertical bar.
    const bool horizontal = visibleColumns < columns || IsAlwaysShowHorizontal();
    if (horizontal)
    {
        visibleRows = static_cast<uint16_t>(uint16_t(height - barHeight) / cellHeight);
        m_Horizontal->SetVisible(true);
        const int32_t maxFirst = std::max(int32_t(columns) - visibleColumns, 0);
        m_Horizontal->SetThumbRange(0, maxFirst);
        m_Horizontal->SetArrowStep(1);
        m_Horizontal->SetThumbStep(1);
        // A page is one less than the visible columns, so one stays in sight. With no whole column
        // visible the subtraction wraps to 65535 and the minimum cuts it to maxFirst.
        m_Horizontal->SetPageStep(std::min<int32_t>(uint16_t(visibleColumns - 1), maxFirst));
        m_Horizontal->SetPixelPosition(0, static_cast<int16_t>(height - barHeight));
        m_Horizontal->SetPixelSize(static_cast<uint16_t>(width - barWidth), barHeight);
    }
    else
        m_Horizontal->SetVisible(false);
    const bool vertical = visibleRows < rows || IsAlwaysShowVertical();
    if (vertical)
    {
        m_Vertical->SetVisible(true);
        const int32_t maxFirst = std::max(int32_t(rows) - visibleRows, 0);
        m_Vertical->SetThumbRange(0, maxFirst);
        m_Vertical->SetArrowStep(1);
        m_Vertical->SetThumbStep(1);
        m_Vertical->SetPageStep(std::min<int32_t>(uint16_t(visibleRows - 1), maxFirst));
        m_Vertical->SetPixelPosition(static_cast<int16_t>(width - barWidth), 0);
        m_Vertical->SetPixelSize(barWidth, static_cast<uint16_t>(height - barHeight));
    }
    else
        m_Vertical->SetVisible(false);
    // A bar that stands alone gets the full edge, as no corner has to be left for the other.
    if (!horizontal)
        m_Vertical->SetPixelSize(barWidth, height);
    if (!vertical)
        m_Horizontal->SetPixelSize(width, barHeight);

    // Thumb positions are read after the new ranges are set and serve as first indices: with 7
    // columns and 3 visible, the range is 0 to 4 and position 4 shows columns 4 to 6.
    const int32_t firstColumn = m_Horizontal->GetThumbPos();
    const int32_t firstRow = m_Vertical->GetThumbPos();
    int32_t x = 0;
    for (int32_t c = 0; c < int32_t(m_Table.size()); ++c)
    {
        const bool columnShown = firstColumn <= c && c < firstColumn + visibleColumns;
        int32_t y = 0;
        for (int32_t r = 0; r < int32_t(m_Table[size_t(c)].size()); ++r)
        {
            const bool shown = columnShown && firstRow <= r && r < firstRow + visibleRows;
            if (GUIBase* cell = m_Table[size_t(c)][size_t(r)])
            {
                // x and y advance only over shown places, so the first shown one sits at 0; an
                // empty slot still takes up its step. Hidden cells keep their old position.
                if (shown)
                    cell->SetPixelPosition(static_cast<int16_t>(x), static_cast<int16_t>(y));
                cell->SetVisible(shown);
            }
            if (shown)
                y += cellHeight;
        }
        if (columnShown)
            x += cellWidth;
    }
    return Layer::Update() && all;
}

void ListBox::BringToFront()
{
    Layer::BringToFront();
    if (auto* layer = dynamic_cast<Layer*>(GetParent()))
        layer->GetListBoxes().MoveToBack(this);
}
