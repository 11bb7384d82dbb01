#pragma once
// The campaign screens' tests: the main GUI of the HUD's tests with the level and map selections'
// own layouts, "Level.ini", "free.ini" and the delivered "LevelAccess.ini" in a scratch init
// folder, level files in a scratch level folder (both found through their file indexes), and
// the player's "LevelAccess.ini" in the folder "settings" below the program's folder.
#include "game/data/FileNameIndex.h"
#include "game/data/XmlDocument.h"
#include "game/hud/tests/HudTestSupport.h"
#include "game/menus/GUILevelSelectionImpl.h"
#include "game/menus/GUIMapSelectionImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/LoadSaveImpl.h"

#include "platform/win32/CodePage.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace menutest
{
namespace fs = std::filesystem;

// What a small level file holds; std::nullopt leaves a value out.
struct LevelSpec
{
    std::string game = "krv2";
    std::optional<int32_t> version = 49;
    bool ground = true;
    std::optional<int32_t> numtiles = 3;
    std::vector<std::pair<std::string, float>> weather;
    bool ecosim = true;
    std::optional<int64_t> money = 50000;
    std::optional<uint32_t> gene;
};

class CampaignTest : public hudtest::HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The text folders as the game knows them: a level's own table is looked up beside.
        ASSERT_TRUE(LANGUAGE().LoadFromDirectories("en", {hudtest::kData + "/text"}));
        savedInit = InitFileIndex();
        savedLevels = LevelFileIndex();
        for (const char* sub : {"campaign", "levels"})
            guitest::FreshFolder(sub);
        InitFileIndex() = FileNameIndex();
        InitFileIndex().AddDirectory(ClimbingPath(fs::path(Folder()) / "campaign"));
        LevelFileIndex() = FileNameIndex();
        LevelFileIndex().AddDirectory(ClimbingPath(fs::path(Folder()) / "levels"));
        fs::create_directories(SettingsFolder());
        fs::remove(SettingsFolder() / "LevelAccess.ini");
        XMLDOCUMENT().SetLevelName(u"");
        Rebuild();
    }
    void TearDown() override
    {
        LEVELSELECTION().Destroy();
        GUIMAPSELECTION().Shutdown();
        fs::remove(SettingsFolder() / "LevelAccess.ini");
        InitFileIndex() = savedInit;
        LevelFileIndex() = savedLevels;
        XMLDOCUMENT().SetLevelName(u"");
        HudTest::TearDown();
    }
    static fs::path SettingsFolder() { return fs::path(shell::ExecutableFolder()) / "settings"; }
    static void Rebuild()
    {
        InitFileIndex().Rebuild();
        LevelFileIndex().Rebuild();
    }
    // A campaign list or access file of the scratch init folder.
    void WriteInit(const std::string& file, const std::string& text) const
    {
        WriteFile("campaign/" + file, text);
        Rebuild();
    }
    std::string SettingsAccess() const
    {
        std::ifstream in(SettingsFolder() / "LevelAccess.ini", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // A level file of the scratch level folder.
    void WriteLevel(const std::string& name, const LevelSpec& spec) const
    {
        XmlDocument document;
        document.SetCompression(false);
        document.AddValue("game", spec.game);
        if (spec.version)
            document.AddValue("version", *spec.version);
        if (spec.ground)
        {
            // An element without values is not written: the cell size keeps it in the file.
            XmlNode* ground = document.AddChild("ground");
            document.AddValue("cellsize", 200.0f, ground);
            if (spec.numtiles)
                document.AddValue("numtiles", *spec.numtiles, ground);
        }
        if (!spec.weather.empty())
        {
            XmlNode* options = document.AddChild("weatheroptions");
            for (const auto& [key, value] : spec.weather)
                document.AddValue(key, value, options);
        }
        if (spec.ecosim)
        {
            XmlNode* ecosim = document.AddChild("ecosim");
            if (spec.money)
                document.AddValue("moneyaccount", *spec.money, ecosim);
        }
        if (spec.gene)
            document.AddValue("geneamount", *spec.gene, document.AddChild("objects"));
        const fs::path path = fs::path(Folder()) / "levels" / (name + ".krv");
        ASSERT_TRUE(document.SaveXMLFile(platform::Cp1252ToUtf16(path.string())));
        Rebuild();
    }

    FileNameIndex savedInit;
    FileNameIndex savedLevels;
};
} // namespace menutest
