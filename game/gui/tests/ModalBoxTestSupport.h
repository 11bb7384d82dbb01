#pragma once
// For message-box tests: the box layouts of the fixtures, a display (so boxes wait for the
// player) and a modal loop whose every pass runs `player`; a test gone wrong ends after 100
// passes instead of hanging.
#include "game/gui/GUIBase.h"
#include "game/gui/GUIMessageBoxBase.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/tests/LayoutFixtures.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "platform/win32/MessageBox.h"

#include <functional>
#include <optional>
#include <string>

namespace guitest
{
// A player's click: enter, press, release, leave.
inline void Click(GUIBase& widget)
{
    widget.OnMouseEnter();
    widget.OnLeftPressed(0, 0);
    widget.OnLeftReleased();
    widget.OnMouseLeave();
}

// The language tables as at a fresh start: none loaded and no label left over. Without
// tables a lookup answers the last label that an earlier test's lookup missed, and the boxes'
// button texts would read as that label.
inline void ForgetLanguageTables()
{
    LanguageImpl& language = LANGUAGE();
    if (language.LoadFromDirectories("en", {std::string(TAMBER_TEST_DIR) + "/fixtures/layouts/lang"}) &&
        language.SelectFolder(u"panel"))
        language.GetText(u""); // a miss: the left-over label becomes the empty one
    language.Clear();
}

class ModalBoxTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        ForgetLanguageTables();
        layouts.emplace(textures);
        platform::SetHeadless(false);
        GUIMessageBoxBase::SetModalPass(
            [this](bool& quit)
            {
                if (++passes > 100)
                    GUIMessageBoxBase::EndModal();
                else if (player)
                    player(quit);
            });
    }
    void TearDown() override
    {
        GUIMessageBoxBase::SetModalPass(nullptr);
        GUIMessageBoxBase::EndModal();
        platform::SetHeadless(true);
        platform::SetMessageBoxScript({});
        platform::ClearShownMessageBoxes();
        platform::ClearQuitRequest();
        layouts.reset();
        WidgetTest::TearDown();
    }

    std::optional<LayoutFixtures> layouts;
    std::function<void(bool&)> player;
    int passes = 0;
};
} // namespace guitest
