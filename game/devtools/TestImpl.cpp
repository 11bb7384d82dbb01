#include "game/devtools/TestImpl.h"

#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/shell/Application.h"

TAMBER_DEFINE_SYSTEM(TEST, TestImpl)

namespace
{
constexpr int32_t kButtonsYesNoCancel = 8 | 16 | 4;
constexpr int32_t kAnswerYes = 8;
} // namespace

bool TestImpl::AskQuit(const EventData&)
{
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Error");
    const std::u16string caption = language.GetText(u"Warning");
    const std::u16string text = language.GetText(u"QuitApplication");
    if (GUI().ShowMessageBox(caption, text, kButtonsYesNoCancel, false, 1) == kAnswerYes)
        Application::RequestQuit();
    return false;
}
