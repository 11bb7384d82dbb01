/*
 * Gathers named widgets into tables of rows, checks that the tables are complete, and ties a
 * scroll bar to a stage count. A panel collects its tables once, then calls UpdateStageScrollBar
 * after count changes and FirstRow to learn which stage is on top. FirstRow relies on the clamping
 * done there.
 */
#include "game/editor/LEStageTables.h"

#include "game/gui/Layer.h"
#include "game/gui/Text.h"
#include "game/hud/GUIScreen.h"

namespace editorpanel
{
void SetPanelFont(TextBase& text)
{
    text.SetFont(6, 12, "Arial", ".");
}

void UpdateFlagCaption(TextButton& button)
{
    button.SetSourceText(button.IsChecked() ? u"X" : u"");
    button.Update();
    button.BringToFront();
}

namespace
{
template <class T> bool Complete(const Table<T>& table, size_t rows)
{
    // An empty table fails even for `rows` 0. Only column 0 is checked, so further columns may be
    // missing.
    if (table.empty() || table.size() < rows)
        return false;
    for (const auto& row : table)
        if (row.empty() || !row[0])
            return false;
    return true;
}
} // namespace

bool CollectButtons(Layer& layer, const char16_t* name, size_t rows, Table<TextButton>& table)
{
    table.clear();
    layer.CollectCellTable(name, table);
    return Complete(table, rows);
}

bool CollectTexts(Layer& layer, const char16_t* name, size_t rows, Table<Text>& table)
{
    table.clear();
    CollectWidgetGrid(layer.GetTexts(), name, table);
    return Complete(table, rows);
}

void UpdateStageScrollBar(ScrollBar& bar, size_t count, size_t rows)
{
    if (count > rows)
    {
        // The test above keeps this unsigned subtraction from wrapping. 12 stages on 10 rows give
        // 2, so the last page shows indices 2 to 11.
        const int32_t maximum = static_cast<int32_t>(count - rows);
        bar.SetVisible(true);
        bar.SetThumbRange(0, maximum);
        if (bar.GetThumbPos() > maximum)
            bar.SetThumbPos(maximum);
        if (bar.GetThumbPos() < 0)
            bar.SetThumbPos(0);
    }
    else
    {
        bar.SetVisible(false);
        bar.SetThumbPos(0);
    }
    bar.Update();
}

uint16_t FirstRow(const ScrollBar* bar)
{
    // A missing bar counts as position 0.
    const int32_t position = bar ? bar->GetThumbPos() : 0;
    return static_cast<uint16_t>(position > 0 ? position : 0);
}
} // namespace editorpanel
