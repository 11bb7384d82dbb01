#pragma once
// Widget tables of a layout: the widgets of one registry named base + "_" + row + "_" + column,
// by row. A row ends at its first missing column; the rows end at the first row without a
// column 0.
#include "game/gui/GUIAdmin.h"
#include "game/gui/Layer.h"

#include <string>
#include <vector>

class Picture;
class Text;

template <class T> using WidgetGrid = std::vector<std::vector<T*>>;

template <class T>
WidgetGrid<T> CollectWidgetGrid(const GUIAdmin<T>& registry, const std::u16string& baseName)
{
    auto decimal = [](size_t value)
    {
        std::u16string text;
        for (char c : std::to_string(value))
            text += static_cast<char16_t>(c);
        return text;
    };
    WidgetGrid<T> rows;
    for (size_t row = 0;; ++row)
    {
        std::vector<T*> cells;
        for (size_t column = 0;; ++column)
        {
            T* widget =
                registry.FindByName(baseName + u"_" + decimal(row) + u"_" + decimal(column));
            if (!widget)
                break;
            cells.push_back(widget);
        }
        if (cells.empty())
            return rows;
        rows.push_back(std::move(cells));
    }
}

// The cell of a table, null outside it.
template <class T> T* GridCell(const WidgetGrid<T>& grid, size_t row, size_t column)
{
    return row < grid.size() && column < grid[row].size() ? grid[row][column] : nullptr;
}
