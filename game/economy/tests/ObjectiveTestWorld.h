#pragma once
// The objectives' tests' GUI and texts: the big message box's layer with its next button, the
// language tables of the fixture plus a table of the test's own ("text/en.txt" in the work
// folder, written by the test), and the objectives reset around each test.
#include "game/economy/tests/EconomyTestSupport.h"

#include <string>

class Layer;

namespace ecotest
{
// A text file in UTF-16 little-endian, its byte-order mark first; folders are made as needed.
void WriteUtf16File(const std::string& path, const std::u16string& text);
// A language table file in UTF-16 with its byte-order mark; rows of folder, label, textual,
// textualplural, hint, audio.
void WriteLanguageTable(const std::string& path, const std::u16string& rows);

class ObjectiveTest : public EconomyTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads the work folder's table (rows as WriteLanguageTable takes them) before the
    // fixture's.
    void UseTexts(const std::u16string& rows);
    // The root layer "MessageBoxBig" holding the layer "messageboxbig" with "nextbutton".
    static Layer* MakeBigBoxLayer();
};
} // namespace ecotest
