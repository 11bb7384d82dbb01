#pragma once
// The HUD screens' tests: the widget world of the GUI tests with the game's layouts copied from
// data/ into the scratch folder's "init\menu" (fresh for every test, so that a test may damage
// one), the menu file index listing that folder, the textures of data/cast/menu and the English
// language table.
#include "game/data/FileNameIndex.h"
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/Picture.h"
#include "game/shell/ShellHelpers.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>

namespace hudtest
{
namespace fs = std::filesystem;

inline const std::string kData = std::string(TAMBER_SOURCE_DIR) + "/data";

class MenuLayoutTest : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        for (const fs::directory_entry& entry : fs::directory_iterator(kData + "/cast/menu"))
            if (entry.path().extension() == ".png")
                textures.Add(entry.path().stem().string(), "menu", 8, 8);
        guitest::FreshFolder("init");
        menu = fs::path(guitest::WorkFolder()) / "init" / "menu";
        fs::create_directories(menu);
        for (const fs::directory_entry& entry : fs::directory_iterator(kData + "/init/menu"))
            if (entry.path().extension() == ".txt")
                fs::copy_file(entry.path(), menu / entry.path().filename());
        // The index's folders are relative to the program's folder, the layouts' to the working
        // folder: a path that climbs to the root first means the same from both.
        savedIndex = MenuFileIndex();
        MenuFileIndex() = FileNameIndex();
        MenuFileIndex().AddDirectory(ClimbingPath(menu));
        MenuFileIndex().Rebuild();
        ASSERT_TRUE(LANGUAGE().Load("en", kData + "/text"));
    }
    void TearDown() override
    {
        LANGUAGE().Clear();
        MenuFileIndex() = savedIndex;
        platform::SetMessageBoxScript({});
        WidgetTest::TearDown();
    }
    // Overwrites one of the scratch layouts.
    void WriteLayout(const std::string& file, const std::u16string& text)
    {
        guitest::WriteBytes((menu / file).string(), guitest::Utf16File(text));
    }

    static std::string ClimbingPath(const fs::path& absolute)
    {
        std::string path;
        for (const auto& part : fs::current_path())
            if (part != fs::current_path().root_path())
                path += "..\\";
        for (const auto& part : fs::path(shell::ExecutableFolder()))
            if (part != fs::path(shell::ExecutableFolder()).root_path())
                path += "..\\";
        return path + absolute.relative_path().string();
    }

    fs::path menu;
    FileNameIndex savedIndex;
};
// Where a picture is drawn among the screen's 2D objects (later is on top); -1 when not at all.
inline ptrdiff_t DrawIndex(const Picture* picture)
{
    const auto& list = GraphicObject2D::GetScreenList();
    const auto at =
        std::find(list.begin(), list.end(), picture ? picture->GetGraphicObject() : nullptr);
    return at == list.end() ? -1 : at - list.begin();
}
} // namespace hudtest
