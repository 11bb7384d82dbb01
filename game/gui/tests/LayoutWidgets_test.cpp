// The layouts of data/ hold every widget the screens look up by name, with the type they ask
// for: the list is tools/layouts/widgets.txt, each layout is built by the GUI's own loader.
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Text.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const std::string kLayoutWidgetsData = std::string(TAMBER_SOURCE_DIR) + "/data";
const std::string kWidgetList = std::string(TAMBER_SOURCE_DIR) + "/tools/layouts/widgets.txt";
const std::string kLayoutWidgetsFixtures = std::string(TAMBER_TEST_DIR) + "/fixtures/layouts";

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Whether the layer holds a widget of the type under the name; types outside the list: false.
bool HoldsWidget(const Layer& layer, const std::string& type, const std::u16string& name)
{
    if (type == "TextButtonGrid")
    {
        std::vector<std::vector<TextButton*>> table;
        layer.CollectCellTable(name, table);
        return !table.empty() && !table.front().empty();
    }
    static const std::map<std::string, bool (*)(const Layer&, const std::u16string&)> kinds = {
        {"Layer", [](const Layer& l, const std::u16string& n) { return !!l.FindChildLayer(n); }},
        {"Picture", [](const Layer& l, const std::u16string& n) { return !!l.FindPicture(n); }},
        {"GraphicButton",
         [](const Layer& l, const std::u16string& n) { return !!l.FindGraphicButton(n); }},
        {"TextButton",
         [](const Layer& l, const std::u16string& n) { return !!l.FindTextButton(n); }},
        {"Text", [](const Layer& l, const std::u16string& n) { return !!l.FindText(n); }},
        {"ScrollBar", [](const Layer& l, const std::u16string& n) { return !!l.FindScrollBar(n); }},
        {"EditBox", [](const Layer& l, const std::u16string& n) { return !!l.FindEditBox(n); }},
        {"EditField", [](const Layer& l, const std::u16string& n) { return !!l.FindEditField(n); }},
        {"ListBox", [](const Layer& l, const std::u16string& n) { return !!l.FindListBox(n); }},
        {"PieMenu", [](const Layer& l, const std::u16string& n) { return !!l.FindPieMenu(n); }},
        {"LoadSaveDialog",
         [](const Layer& l, const std::u16string& n) { return !!l.FindLoadSaveDialog(n); }},
    };
    const auto kind = kinds.find(type);
    return kind != kinds.end() && kind->second(layer, name);
}

// Checks every line of a widget list against the layouts of `folder`; one text per fault
// ("line N: ..."), none when all are there.
std::vector<std::string> CheckWidgets(const std::string& list, const std::string& folder)
{
    std::vector<std::string> faults;
    std::map<std::string, Layer*> roots; // a layout is built once; null: it cannot be
    std::istringstream lines(list);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        const std::string at = "line " + std::to_string(number) + ": ";
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string screen, file, path, type, extra;
        if (!(words >> screen))
            continue;
        if (!(words >> file >> path >> type) || (words >> extra))
        {
            faults.push_back(at + "expected <screen> <layout file> <widget path> <type>");
            continue;
        }
        auto root = roots.find(file);
        if (root == roots.end())
            root = roots.emplace(file, GUI().LoadLayer(file, folder)).first;
        if (!root->second)
        {
            faults.push_back(at + screen + ": layout " + file + " cannot be built");
            continue;
        }
        // Down the child layers to the widget's own layer.
        const Layer* layer = root->second;
        std::string name = path;
        for (size_t slash; layer && (slash = name.find('/')) != std::string::npos;
             name.erase(0, slash + 1))
            layer = layer->FindChildLayer(Wide(name.substr(0, slash)));
        if (!layer)
            faults.push_back(at + screen + ": " + file + " has no layer on the path " + path);
        else if (!HoldsWidget(*layer, type, Wide(name)))
            faults.push_back(at + screen + ": " + file + " has no " + type + " " + path);
    }
    return faults;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LayoutWidgets : public guitest::WidgetTest
{
};

// The rows of a layout file (UTF-16 with its byte-order mark), each cut into its cells.
std::vector<std::vector<std::u16string>> LayoutRows(const std::string& path)
{
    const std::string bytes = ReadAll(path);
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                      static_cast<uint8_t>(bytes[i + 1]) << 8);
    std::vector<std::vector<std::u16string>> rows;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos)
            end = text.size();
        std::vector<std::u16string> cells;
        for (size_t cell = start; cell <= end;)
        {
            const size_t bar = std::min(text.find(u'|', cell), end);
            cells.push_back(text.substr(cell, bar - cell));
            cell = bar + 1;
        }
        if (end > start)
            rows.push_back(std::move(cells));
        start = end + 2;
    }
    return rows;
}

// Checks that every graphic button and scroll bar of a layout is built under the name its rows
// give it with a state or part suffix at the end taken off: a suffix elsewhere in the name is
// cut out by the loader and leaves a second widget under a changed name. One text per widget
// whose name the loader changes, none when all keep theirs.
std::vector<std::string> ChangedNames(const std::string& folder, const std::string& file)
{
    static const std::vector<std::u16string> kStates = {u"_upt", u"_up", u"_downt", u"_down",
                                                        u"_dis"};
    static const std::vector<std::u16string> kParts = {u"_left",  u"_top",    u"_back",
                                                       u"_right", u"_bottom", u"_thumb"};
    std::vector<std::string> faults;
    const auto rows = LayoutRows(folder + "/" + file);
    if (rows.empty())
        return {file + ": no rows"};
    const auto column = [&](const std::u16string& name) {
        const auto& head = rows.front();
        return static_cast<size_t>(std::find(head.begin(), head.end(), name) - head.begin());
    };
    const size_t type = column(u"Type"), parent = column(u"Parent"), name = column(u"Name");
    Layer* root = GUI().LoadLayer(file, folder);
    if (!root)
        return {file + ": cannot be built"};
    for (size_t r = 1; r < rows.size(); ++r)
    {
        const auto& row = rows[r];
        if (std::max({type, parent, name}) >= row.size())
            continue;
        const bool button = row[type].rfind(u"GraphicButton", 0) == 0;
        if (!button && row[type].rfind(u"ScrollBar", 0) != 0)
            continue;
        std::u16string wanted = row[name];
        for (const std::u16string& suffix : button ? kStates : kParts)
            if (wanted.size() > suffix.size() &&
                wanted.compare(wanted.size() - suffix.size(), suffix.size(), suffix) == 0)
            {
                wanted.erase(wanted.size() - suffix.size());
                break;
            }
        if (row[type].find(u"_Vector") != std::u16string::npos)
            wanted += u"_0_0";
        Layer* layer = row[parent].empty() ? root : root->FindChildLayer(row[parent]);
        if (!layer)
            layer = root;
        const bool found =
            button ? !!layer->FindGraphicButton(wanted) : !!layer->FindScrollBar(wanted);
        if (!found)
            faults.push_back(file + ": " + platform::Utf16ToUtf8(row[name]) + " is not built as " +
                             platform::Utf16ToUtf8(wanted));
    }
    return faults;
}
} // namespace

TEST_F(LayoutWidgets, DataLayoutsKeepTheNamesOfTheirButtonsAndScrollBars)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(kLayoutWidgetsData + "/cast/menu"))
        if (entry.path().extension() == ".png")
            textures.Add(entry.path().stem().string(), "menu", 8, 8);
    size_t files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(kLayoutWidgetsData + "/init/menu"))
        if (entry.path().extension() == ".txt")
        {
            ++files;
            for (const std::string& fault :
                 ChangedNames(kLayoutWidgetsData + "/init/menu", entry.path().filename().string()))
                ADD_FAILURE() << fault;
        }
    EXPECT_GE(files, 10u);
}

// A disabled state written "_disabled" and a part written "_backdrop" carry their suffix in the
// middle of the name: both are reported; the rows with proper suffixes are not.
TEST_F(LayoutWidgets, ReportsNamesTheLoaderChanges)
{
    textures.Add("ok", "menu", 8, 8);
    const std::vector<std::string> expected = {
        "suffixes.txt: ok_disabled is not built as ok_disabled",
        "suffixes.txt: list_backdrop is not built as list_backdrop"};
    EXPECT_EQ(ChangedNames(kLayoutWidgetsFixtures, "suffixes.txt"), expected);
}

TEST_F(LayoutWidgets, DataLayoutsHoldEveryWidgetTheScreensLookUp)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(kLayoutWidgetsData + "/cast/menu"))
        if (entry.path().extension() == ".png")
            textures.Add(entry.path().stem().string(), "menu", 8, 8);
    const std::string list = ReadAll(kWidgetList);
    ASSERT_NE(list.find("PopUpList"), std::string::npos) << kWidgetList;
    const std::vector<std::string> faults = CheckWidgets(list, kLayoutWidgetsData + "/init/menu");
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

// A list naming what a layout lacks, a widget of another type, a missing layer on the path or
// layout, and a damaged line: each is reported on its own line; what is there passes.
TEST_F(LayoutWidgets, ReportsEveryWidgetALayoutLacks)
{
    const std::string list = "# comment\n"
                             "S screen.txt panel Layer\n"
                             "S screen.txt panel/one GraphicButton\n"
                             "S screen.txt panel/title Text   # trailing comment\n"
                             "S screen.txt ok TextButtonGrid\n"
                             "S screen.txt panel/title Picture\n"
                             "S screen.txt panel/nothing Text\n"
                             "S screen.txt nolayer/title Text\n"
                             "S missing.txt a Picture\n"
                             "S screen.txt panel/title Gadget\n"
                             "S screen.txt panel\n";
    const std::vector<std::string> faults = CheckWidgets(list, kLayoutWidgetsFixtures);
    const std::vector<std::string> expected = {
        "line 5: S: screen.txt has no TextButtonGrid ok",
        "line 6: S: screen.txt has no Picture panel/title",
        "line 7: S: screen.txt has no Text panel/nothing",
        "line 8: S: screen.txt has no layer on the path nolayer/title",
        "line 9: S: layout missing.txt cannot be built",
        "line 10: S: screen.txt has no Gadget panel/title",
        "line 11: expected <screen> <layout file> <widget path> <type>",
    };
    EXPECT_EQ(faults, expected);
}

namespace
{
// The colour of a panel texture of data/cast/menu (its first pixel: the panels are flat).
std::array<int, 3> PanelColour(const std::string& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, (kLayoutWidgetsData + "/cast/menu/" + file).c_str()))
        return {-1, -1, -1};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {-1, -1, -1};
    return {pixels[0], pixels[1], pixels[2]};
}

double Luminance(const std::array<int, 3>& rgb)
{
    const auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
}

double Contrast(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    const double x = Luminance(a), y = Luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
} // namespace

// Every text of the menu screens reads on the panel it is drawn on (at least 4.5 : 1): the
// texts in their default colour (and a list entry under the pointer in its highlight colour) on
// the dark panels, the button labels the screens make black on the light buttons, the loading
// text's red on the load screen and on the small loading bar's own panel.
TEST_F(LayoutWidgets, TextsReadOnTheirPanels)
{
    Text fresh(u"sample", nullptr);
    uint8_t r, g, b, a;
    fresh.GetTextColor(r, g, b, a);
    const std::array<int, 3> text = {r, g, b};
    fresh.GetHighlightColor(r, g, b, a);
    const std::array<int, 3> highlight = {r, g, b};
    const std::array<int, 3> black = {0, 0, 0}, red = {255, 0, 0}, yellow = {255, 255, 0};
    const struct
    {
        std::array<int, 3> colour;
        const char* panel;
    } cases[] = {
        {text, "msgbox_back.png"},         {highlight, "msgbox_back.png"},
        {text, "msgbox_caption.png"},      {text, "popup_back.png"},
        {text, "editbox_back.png"},        {text, "help_animal_back.png"},
        {highlight, "popup_back.png"},     {red, "loadscreen_back.png"},
        {red, "msgbox_back.png"},
        {black, "msgbox_button.png"},      {black, "msgbox_button_down.png"},
        {black, "mainmenu_button.png"},    {black, "mainmenu_button_down.png"},
        {black, "mainmenu_button_disabled.png"}, {black, "options_tab_down.png"},
        // The top bar's values on their bars, the statistics' row captions in the graph view.
        {yellow, "top_bar_pos.png"},       {yellow, "top_bar_neg.png"},
        {yellow, "top_bar_park.png"},      {yellow, "hud_back.png"},
    };
    for (const auto& c : cases)
    {
        const std::array<int, 3> panel = PanelColour(c.panel);
        ASSERT_GE(panel[0], 0) << c.panel;
        EXPECT_GE(Contrast(c.colour, panel), 4.5)
            << c.panel << " under (" << c.colour[0] << ", " << c.colour[1] << ", " << c.colour[2]
            << ")";
    }
}
