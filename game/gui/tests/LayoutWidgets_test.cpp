// The layouts of data/ hold every widget the screens look up by name, with the type they ask
// for: the list is tools/layouts/widgets.txt, each layout is built by the GUI's own loader.
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const std::string kData = std::string(TAMBER_SOURCE_DIR) + "/data";
const std::string kWidgetList = std::string(TAMBER_SOURCE_DIR) + "/tools/layouts/widgets.txt";
const std::string kFixtures = std::string(TAMBER_TEST_DIR) + "/fixtures/layouts";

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
} // namespace

TEST_F(LayoutWidgets, DataLayoutsHoldEveryWidgetTheScreensLookUp)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(kData + "/cast/menu"))
        if (entry.path().extension() == ".png")
            textures.Add(entry.path().stem().string(), "menu", 8, 8);
    const std::string list = ReadAll(kWidgetList);
    ASSERT_NE(list.find("PopUpList"), std::string::npos) << kWidgetList;
    const std::vector<std::string> faults = CheckWidgets(list, kData + "/init/menu");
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
    const std::vector<std::string> faults = CheckWidgets(list, kFixtures);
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
