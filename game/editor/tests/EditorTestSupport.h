#pragma once
// The level editor's tests: the HUD's widget world with the game's layouts and English texts,
// a running in-game GUI (flag only), the game at speed 3, the play commands replaced by a
// recorder and headless boxes answered from a script. The editor is built by each test.
#include "game/ai/AISystemImpl.h"
// The accessor TEST() shares its name with the test macro: the header is read without it.
#pragma push_macro("TEST")
#undef TEST
#include "game/devtools/TestImpl.h"
#pragma pop_macro("TEST")
#include "game/devtools/tests/RecordingTargets.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/ButtonBase.h"
#include "game/hud/GUIMainImpl.h"
#include "game/hud/tests/MenuLayoutFixture.h"
#include "game/world/GameObjectManager.h"

#include <memory>
#include <string>
#include <vector>

namespace editortest
{
// The play commands' object (the accessor without the test macro).
inline TestImpl& Commands()
{
    return (TEST)();
}

// A player's click: enter, press, release, leave.
inline void Click(GUIBase* widget)
{
    widget->OnMouseEnter();
    widget->OnLeftPressed(1, 1);
    widget->OnLeftReleased();
    widget->OnMouseLeave();
}

class EditorTest : public hudtest::MenuLayoutTest
{
protected:
    void SetUp() override
    {
        GUIMAIN(); // its construction fills the file indexes: before the fixture's own
        MenuLayoutTest::SetUp();
        GAMEOBJECTMANAGER().Reset();
        AISYSTEM().SetGameSpeed(3);
        GUIMAIN().SetGameGUIActive(true);
        auto targets = std::make_unique<RecordingTargets>(&calls);
        recorder = targets.get();
        Commands().SetTargets(std::move(targets));
        platform::ClearShownMessageBoxes();
        guitest::ResetLogs();
    }
    void TearDown() override
    {
        LEVELEDITOR().Shutdown();
        GUIMAIN().SetGameGUIActive(false);
        LEVELEDITOR().SetActive(false);
        Commands().SetTargets(std::make_unique<GamePlayCommandTargets>());
        GAMEOBJECTMANAGER().Reset();
        platform::ClearShownMessageBoxes();
        MenuLayoutTest::TearDown();
    }

    static bool Checked(int icon)
    {
        return LEVELEDITOR().GetIcon(icon)->IsChecked();
    }

    std::vector<std::string> calls;
    RecordingTargets* recorder = nullptr;
};
} // namespace editortest
