/*
 * Shows a long text in a scrollable widget and ties its first visible line to a scroll bar. Init
 * reads the text for the current language, loads the layout, finds the widgets and binds the
 * handlers; the other methods rely on the pointers it fills. Show fits the scroll range to the
 * text each time, scrolling then feeds the thumb position back into the text, and going back hides
 * the screen before the main menu's widgets return.
 */
#include "game/menus/GUICreditsImpl.h"

#include "game/audio/ScreenMusic.h"
#include "game/data/FileNameIndex.h"
#include "game/devtools/TestImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/Utf16TextFile.h"
#include "game/shell/EventData.h"
#include "game/shell/ShellHelpers.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(CREDITS, GUICreditsImpl)

namespace
{
constexpr uint8_t kCentred = 15;
} // namespace

GUICreditsImpl::GUICreditsImpl() : GUIScreen("credits.txt") {}

GUICreditsImpl::~GUICreditsImpl() = default;

// Run before the lookups in Init, so that an Init that stops early leaves the widgets it did not
// reach null and not pointing into an earlier layout.
void GUICreditsImpl::NullWidgets()
{
    m_CreditsBack = nullptr;
    m_Back = m_Exit = nullptr;
    m_CreditsScroll = nullptr;
    m_BackText = m_ExitText = m_Credits = nullptr;
}

// "de" gives "credits_de.txt"; an empty language name falls back to "credits_en.txt".
std::string GUICreditsImpl::CreditsFileName(const std::string& language)
{
    return "credits_" + (language.empty() ? std::string("en") : language) + ".txt";
}

void GUICreditsImpl::LoadCreditsText()
{
    const std::string name = CreditsFileName(LANGUAGE().GetLanguageName());
    const std::string folder = TextFileIndex().FindDirectory(name);
    m_CreditsText = ReadUtf16TextFile(shell::ExecutableFolder() + "\\" + folder + "\\" + name);
}

bool GUICreditsImpl::Init()
{
    NullWidgets();
    LoadCreditsText();
    if (!LoadLayout())
        return false;
    if (!Find(m_CreditsBack, u"creditsback") || !Find(m_Back, u"back") || !Find(m_Exit, u"exit"))
        return false;
    m_Exit->SetVisible(false);
    // The name "exit" is looked up twice, once as a button and once as a text: the type of the
    // pointer decides which widget is meant.
    if (!Find(m_BackText, u"backtext") || !Find(m_ExitText, u"exit"))
        return false;
    m_ExitText->SetVisible(false);
    if (!Find(m_Credits, u"credits") || !Find(m_CreditsScroll, u"creditsscroll"))
        return false;

    m_Back->AddEventHandler(GUIBase::EventLeftClick, [this] { BackPressed(); });
    m_Exit->AddEventHandler(GUIBase::EventLeftClick, [this] { ExitPressed(); });
    m_CreditsScroll->AddEventHandler(GUIBase::EventMoved, [this] { CreditsScrolled(); });

    LanguageImpl& language = LANGUAGE();
    // GetText reads from the selected folder, so this has to precede both lookups.
    language.SelectFolder(u"Credits");
    m_BackText->SetSourceText(language.GetText(u"Back"));
    m_ExitText->SetSourceText(language.GetText(u"Exit"));
    for (Text* text : {m_BackText, m_ExitText})
    {
        text->SetTextAlignment(kCentred);
        text->SetTextColor(0, 0, 0, 255);
    }
    m_Credits->SetSourceText(m_CreditsText);
    m_CreditsScroll->SetPageStep(1);
    m_CreditsScroll->SetThumbStep(1);
    m_CreditsScroll->SetArrowStep(1);
    GetLayer()->SetIgnoreMouse(false);
    Hide();
    return true;
}

void GUICreditsImpl::Show()
{
    if (!IsInitialised())
        return;
    Layer* layer = GetLayer();
    PlayScreenMusic(layer->GetName());
    layer->SetVisible(true);
    layer->Update();
    // Lines count from 0, so 40 lines give the range 0 to 39. Without any line the result would be
    // -1 and is raised to 0.
    const int32_t last = std::max(m_Credits->GetLineCount() - 1, 0);
    m_CreditsScroll->SetThumbRange(0, last);
    // A thumb left at 39 moves to 9 when the text now has only 10 lines.
    m_CreditsScroll->SetThumbPos(std::min(m_CreditsScroll->GetThumbPos(), last));
    m_CreditsScroll->Update();
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_CreditsBack, m_Back, m_Exit, m_BackText, m_ExitText, m_CreditsScroll, m_Credits})
        widget->Update();
    RaiseLayer(layer);
}

void GUICreditsImpl::Hide()
{
    if (!IsInitialised())
        return;
    FadeOutMusicForNextTrack();
    Layer* layer = GetLayer();
    layer->SetVisible(false);
    layer->Update();
    layer->FireEvent(GUIBase::EventCancel);
}

void GUICreditsImpl::BackPressed()
{
    Hide();
    MAINMENU().ShowWidgets();
}

void GUICreditsImpl::ExitPressed()
{
    TEST().QuitApplication(EventData());
}

void GUICreditsImpl::CreditsScrolled()
{
    if (!IsInitialised())
        return;
    // The thumb position is the line number itself, which works because Show sets the range in
    // lines.
    m_Credits->SetFirstLine(m_CreditsScroll->GetThumbPos());
    m_Credits->Update();
}
