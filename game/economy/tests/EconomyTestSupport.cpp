/*
 * Prepares the process once for the economy tests and resets the shared singletons around each of
 * them. A global environment moves into a temporary folder and fills the code tables and the
 * definition store; the fixture then builds the world, resets the systems and loads the settings.
 * The save helpers share the one document behind XMLDOCUMENT(): NewSaveDocument opens it for
 * writing and StartReading for reading back. DocumentText and ReadDocumentText pass it through a
 * file in the working folder, so a test can change the text in between.
 */
#include "game/economy/tests/EconomyTestSupport.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/gui/LanguageImpl.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/data/XmlDocument.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "platform/win32/MessageBox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ecotest
{
namespace
{
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tamber_economy_XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so the folder name is
        // taken from the string only afterwards.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_Folder = pattern;
        fs::create_directories(m_Folder / "Logging");
        fs::create_directories(m_Folder / "init");
        fs::copy_file(fs::path(TAMBER_TEST_DIR) / "fixtures" / "init" / "distance.ini",
                      m_Folder / "init" / "distance.ini");
        // From here on relative paths such as "Logging/" and "document.xml" end up in the scratch
        // folder.
        fs::current_path(m_Folder);

        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        shell::RegisterVariantNames();
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
        NeedTables::SetUp();

        DATA() = ObjectDefinitionStore(std::string(TAMBER_TEST_DIR) + "/fixtures");
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
        // The language folders the warnings read their sound labels from, without those labels:
        // a missing label's audio is the label itself.
        LANGUAGE().Load("en", std::string(TAMBER_TEST_DIR) + "/fixtures/text");
        gametest::UseGroundCastFolder(std::filesystem::current_path());
    }
    void TearDown() override
    {
        std::error_code ec;
        // Leaves the scratch folder before deleting it. The error codes are ignored, so a failed
        // clean-up does not fail the run.
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(m_Folder, ec);
    }

private:
    fs::path m_Folder;
};

// Registers the environment during static initialization, before the tests run. GoogleTest owns
// the object and deletes it, so nothing here may.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);

// Runs before and after each test. The clock is set to a fixed date with one tick per day, so
// results do not depend on earlier tests.
void ResetSystems()
{
    GAMEOBJECTMANAGER().Reset();
    AIMARKETINGSYSTEM().Clear();
    LEVELEDITOR().SetActive(false);
    AISYSTEM().SetTickCount(0);
    GLOBALDATE().SetTicksPerDay(1);
    GLOBALDATE().SetDate(1, 1, 2000);
    ECOSIM().Reset();
    STATISTIC().Reset();
    STATISTIC().SetMaxVisitors(100);
    MESSAGESYSTEM().ClearMessages();
    MESSAGESYSTEM().ClearObjectMessages();
    MESSAGESYSTEM().SetAnnounce(true);
    XMLDOCUMENT().ClearFileBuffer();
    platform::ClearShownMessageBoxes();
}
} // namespace

std::shared_ptr<GameObject> MakeObject(uint32_t id)
{
    auto object = std::make_shared<GameObject>();
    // The id is set before filing, because the manager files the object under it.
    object->SetId(id);
    object->AddIntVariable("cell", ZooCell());
    GAMEOBJECTMANAGER().AddObject(object);
    return object;
}

int32_t ZooCell()
{
    return WORLD().GetCellIndexAt(900.0f, 900.0f);
}

int32_t OutsideCell()
{
    const int32_t cell = WORLD().GetCellIndexAt(300.0f, 300.0f);
    // The locked flag is what puts the cell outside the zoo. Calling this therefore changes the
    // test world, and does not merely look up a cell.
    WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(cell)].flags |= GROUNDCELL_LOCKED;
    return cell;
}

std::string LogText(const std::string& file)
{
    // A log that does not exist yet reads as an empty text.
    std::ifstream in("Logging/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t CountBoxes()
{
    return platform::ShownMessageBoxes().size();
}

void ClearBoxes()
{
    platform::ClearShownMessageBoxes();
}

XmlDocument& NewSaveDocument()
{
    LoadSaveImpl& save = XMLDOCUMENT();
    save.ClearFileBuffer();
    save.StartSections(false);
    return save.GetDocument();
}

void StartReading()
{
    XMLDOCUMENT().StartSections(true);
}

std::string DocumentText()
{
    XmlDocument& document = XMLDOCUMENT().GetDocument();
    // Compression is turned off so that tests can search and replace in the text.
    document.SetCompression(false);
    EXPECT_TRUE(document.SaveXMLFile(u"document.xml"));
    std::ifstream in("document.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ReadDocumentText(const std::string& text)
{
    {
        // The inner block closes the stream, so the whole text is on disk before the document is
        // loaded from it.
        std::ofstream out("document.xml", std::ios::binary | std::ios::trunc);
        out << text;
    }
    LoadSaveImpl& save = XMLDOCUMENT();
    save.ClearFileBuffer();
    EXPECT_TRUE(save.GetDocument().LoadXMLFile(u"document.xml"));
    save.StartSections(true);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    // A missing text fails the test without stopping it, and the input is returned unchanged.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

void EconomyTest::SetUp()
{
    // The world comes first, because objects are placed by its cells. A failed ASSERT here keeps
    // the test body from running.
    ASSERT_TRUE(WORLD().Initialize(1, 9, 200.0f));
    ResetSystems();
    ASSERT_TRUE(ECOSIM().Init());
    ASSERT_TRUE(STATISTIC().Init());
}

void EconomyTest::TearDown()
{
    // Leaves no objects, messages or active level editor behind for the next test.
    ResetSystems();
}
} // namespace ecotest
