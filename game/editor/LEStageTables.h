#pragma once
// What the editor's stage panels (the stage list and the camera path) share: tables of widgets
// named table_row_column collected into rows, the panels' font, the "X" caption of a flag
// button and the rule of the rows' scroll bar.
#include "game/gui/ScrollBar.h"
#include "game/gui/TextButton.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Layer;
class Text;

namespace editorpanel
{
template <class T> using Table = std::vector<std::vector<T*>>;

// Every text and button of the panels: Arial from the program's folder, 6 by 12.
void SetPanelFont(TextBase& text);

// A checked flag button reads "X", an unchecked one nothing; updated and put on top.
void UpdateFlagCaption(TextButton& button);

// The text buttons or texts of the layer named name_row_column; false when the table has
// fewer than `rows` rows (at least one) or a row lacks column 0.
bool CollectButtons(Layer& layer, const char16_t* name, size_t rows, Table<TextButton>& table);
bool CollectTexts(Layer& layer, const char16_t* name, size_t rows, Table<Text>& table);

// The rows' scroll bar over `count` stages with `rows` screen rows: with more stages than rows
// it shows and ranges over 0 .. count - rows, its position clamped into that range; otherwise
// it hides and goes back to 0, so that no stage is left above the first row.
void UpdateStageScrollBar(ScrollBar& bar, size_t count, size_t rows);

// The position of a scroll bar as a stage index (never below 0).
uint16_t FirstRow(const ScrollBar* bar);
} // namespace editorpanel
