/*
 * Prepares the shared state around each objective test and takes it down again. A test's own text
 * rows are written as a UTF-16 table and loaded together with the fixture's. The objectives are
 * reset on both sides of a test, while the GUI, events, texts and editor are reached through
 * global accessors and so have to be put back in TearDown.
 */
#include "game/economy/tests/ObjectiveTestWorld.h"

#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/LevelDescription.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/shell/EventSystemImpl.h"

#include <filesystem>
#include <fstream>

namespace ecotest
{
void WriteUtf16File(const std::string& path, const std::u16string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const char16_t unit : u"\xFEFF" + text)
    {
        // Low byte first, so the mark U+FEFF is written as the bytes FF FE.
        out.put(static_cast<char>(unit & 0xFF));
        out.put(static_cast<char>(unit >> 8));
    }
}

void WriteLanguageTable(const std::string& path, const std::u16string& rows)
{
    WriteUtf16File(path, u"folder\tlabel\ttextual\ttextualplural\thint\taudio\r\n" + rows);
}

void ObjectiveTest::SetUp()
{
    EconomyTest::SetUp();
    GAMEOBJECTIVES().Reset(false);
}

void ObjectiveTest::TearDown()
{
    GAMEOBJECTIVES().Reset(false);
    LEVELDESCRIPTION().Clear();
    GUIImpl::DeleteAllLayers(GUI().GetLayers());
    GUI().DeleteQueuedWidgets();
    EVENTSYSTEM().Clear();
    // Goes back to the fixture's texts alone, so that the rows of this test do not reach the next
    // one.
    LANGUAGE().Load("en", std::string(TAMBER_TEST_DIR) + "/fixtures/text");
    std::filesystem::remove_all("text");
    LEVELEDITOR().SetActive(false);
    EconomyTest::TearDown();
}

void ObjectiveTest::UseTexts(const std::u16string& rows)
{
    WriteLanguageTable("text/en.txt", rows);
    ASSERT_TRUE(LANGUAGE().LoadFromDirectories(
        "en", {"text", std::string(TAMBER_TEST_DIR) + "/fixtures/text"}));
}

Layer* ObjectiveTest::MakeBigBoxLayer()
{
    Layer* root = GUI().GetLayers().CreateWidget(u"MessageBoxBig", nullptr);
    root->CreateChildLayer(u"messageboxbig")->CreateGraphicButton(u"nextbutton");
    return root;
}
} // namespace ecotest
