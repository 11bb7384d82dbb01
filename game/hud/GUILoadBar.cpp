/*
 * Shows the progress of a load in one of two layouts, a small bar or a full load screen, of which
 * m_BarMode selects the active one. Each Update call counts one step and ends in UpdateBar, which
 * resizes the active bar and has the host draw a frame at once, so progress appears while the
 * caller is still busy loading. Hide drains the waiting messages and takes both layouts away.
 * Drawing, message pumping and quitting go through a Host, which is the running application unless
 * another one is set. Init has to succeed first; without its layouts the drawing calls do nothing.
 */
#include "game/hud/GUILoadBar.h"
#include "game/hud/GUIScreen.h"

#include "game/audio/ScreenMusic.h"
#include "game/data/FileNameIndex.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/shell/Application.h"

TAMBER_DEFINE_SYSTEM(GUILOADBAR, GUILoadBar)

namespace
{
// Enough for every message a long load can pile up; a source that never runs dry (a broken
// input device) cannot keep Hide from returning.
constexpr int kMaxDrainedMessages = 100000;

// The host used when none is set. It looks the application up on each call instead of keeping a
// pointer to it.
class ApplicationHost : public GUILoadBar::Host
{
public:
    void DrawFrame() override
    {
        if (Application* app = Get())
            app->RenderGUIOnly();
    }
    bool PumpMessage(bool& quit) override
    {
        Application* app = Get();
        // Without an application this reports no message, which ends the loop in Hide.
        return app && app->PumpMessage(quit);
    }
    void RequestQuit() override { Application::RequestQuit(); }

private:
    static Application* Get()
    {
        // Gives null both when there is no application and when it is of another class.
        return dynamic_cast<Application*>(NiApplication::ms_pkApplication);
    }
};

void ShowLayer(Layer* layer, bool visible)
{
    PlayScreenMusic(layer->GetName());
    layer->SetVisible(visible);
}

void SetEmptyText(Text* text)
{
    text->SetSourceText(std::u16string());
    text->Update();
}

// Sets the bar to a share of its full measures, not of its current ones, so repeated calls do not
// add up. Width and texture scale get the same fraction: at 0.25 a bar 400 wide becomes 100 wide
// and shows a quarter of its texture, unsqueezed.
void SizeBar(Picture* bar, float fraction, float fullWidth, float fullTextureScale)
{
    float width, height;
    bar->GetSize(width, height);
    bar->SetSize(fraction * fullWidth, height);
    float scaleX, scaleY;
    bar->GetTextureScale(scaleX, scaleY);
    bar->SetTextureScale(fraction * fullTextureScale, scaleY);
}
} // namespace

GUILoadBar::GUILoadBar() = default;

GUILoadBar::~GUILoadBar() = default;

void GUILoadBar::Clear()
{
    m_BarLayout = nullptr;
    m_BarBackground = nullptr;
    m_Bar = nullptr;
    m_BarText = nullptr;
    m_BarFullWidth = 0.0f;
    m_BarFullTextureScale = 0.0f;
    m_ScreenLayout = nullptr;
    m_ScreenEmptyBar = nullptr;
    m_ScreenBar = nullptr;
    m_ScreenText = nullptr;
    m_ScreenFullWidth = 0.0f;
    m_ScreenFullTextureScale = 0.0f;
    m_Progress = 0.0f;
    // Not 0, because UpdateBar divides by it.
    m_Maximum = 1.0f;
    m_BarMode = true;
}

GUILoadBar::Host& GUILoadBar::GetHost() const
{
    static ApplicationHost application;
    // The default host is created on the first call and lives until the program ends. A host in
    // m_Host takes precedence; Clear leaves that pointer alone.
    return m_Host ? *m_Host : application;
}

bool GUILoadBar::Init()
{
    Clear();
    // A failed look-up leaves the loaded layer in the GUI, but the bar keeps no pointer to a
    // layout that is not complete.
    Layer* bar = gui::LoadLayout("loadbar.txt", "init\\menu");
    if (!bar)
        return false;
    Picture* barBackground = bar->FindPicture(u"loadbarback");
    Picture* barPicture = bar->FindPicture(u"loadbar");
    Text* barText = bar->FindText(u"loadingtext");
    if (!barBackground || !barPicture || !barText)
        return false;
    Layer* screen =
        gui::LoadLayout("loadscreen.txt", MenuFileIndex().FindDirectory("loadscreen.txt"));
    if (!screen)
        return false;
    Picture* screenEmpty = screen->FindPicture(u"loadscreenbar_empty");
    Picture* screenBar = screen->FindPicture(u"loadscreenbar");
    Text* screenText = screen->FindText(u"loadingtext");
    if (!screenEmpty || !screenBar || !screenText)
        return false;

    // The members are set only once both layouts are complete, so a non-null m_Bar vouches for all
    // the others. UpdateBar relies on this.
    m_BarLayout = bar;
    m_BarBackground = barBackground;
    m_Bar = barPicture;
    m_BarText = barText;
    m_ScreenLayout = screen;
    m_ScreenEmptyBar = screenEmpty;
    m_ScreenBar = screenBar;
    m_ScreenText = screenText;
    float height, scaleY;
    // The full measures must be taken before the Hide call below: it reaches UpdateBar with a
    // progress of 0, which shrinks the bar to no width.
    m_Bar->GetSize(m_BarFullWidth, height);
    m_Bar->GetTextureScale(m_BarFullTextureScale, scaleY);
    m_ScreenBar->GetSize(m_ScreenFullWidth, height);
    m_ScreenBar->GetTextureScale(m_ScreenFullTextureScale, scaleY);
    for (Text* text : {m_BarText, m_ScreenText})
    {
        text->SetSourceText(std::u16string());
        text->SetTextAlignment(7);
        text->SetTextColor(255, 0, 0, 255);
    }
    m_BarLayout->SetIgnoreMouse(false);
    m_BarLayout->SetUseColorBackground(true);
    m_BarLayout->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.2f);
    Hide();
    return true;
}

// May be called before Init or twice, as layouts that are not there are skipped. Clear comes last
// because the layers are needed for their removal.
void GUILoadBar::ReleaseLayouts()
{
    if (m_BarLayout)
        GUI().RemoveLayer(m_BarLayout);
    if (m_ScreenLayout)
        GUI().RemoveLayer(m_ScreenLayout);
    Clear();
}

// Starts the count again but keeps m_Maximum and the mode, and draws the empty bar at once.
void GUILoadBar::Reset()
{
    m_Progress = 0.0f;
    UpdateBar();
}

void GUILoadBar::SetLoadScreen(bool barMode)
{
    // Set before the calls below, since UpdateBar picks the layout, bar and full measures by it.
    m_BarMode = barMode;
    if (m_BarLayout)
    {
        ShowLayer(m_BarLayout, barMode);
        UpdateBar();
    }
    if (m_ScreenLayout)
    {
        ShowLayer(m_ScreenLayout, !barMode);
        UpdateBar();
    }
    // Over everything else, the bar over its background.
    GUIScreen::RaiseLayer(barMode ? m_BarLayout : m_ScreenLayout);
}

bool GUILoadBar::IsShown() const
{
    const Layer* layer = m_BarMode ? m_BarLayout : m_ScreenLayout;
    return layer && layer->IsVisible();
}

void GUILoadBar::Update(const std::u16string& label)
{
    std::u16string text;
    if (!label.empty())
    {
        LANGUAGE().SelectFolder(u"LoadBar");
        text = LANGUAGE().GetText(label);
        // A label without a translation is shown as it stands. An empty label skips the look-up
        // and clears the text, but still counts as a step.
        if (text.empty())
            text = label;
    }
    // Both layouts get the text, so it is right whichever of them is active.
    for (Text* widget : {m_BarText, m_ScreenText})
        if (widget)
            widget->SetSourceText(text);
    // One call is one step: with a maximum of 20 the fifth call after a Reset brings the bar to a
    // quarter. The number of calls has to match m_Maximum for the bar to end exactly full.
    m_Progress += 1.0f;
    UpdateBar();
}

void GUILoadBar::UpdateBar()
{
    if (!m_Bar)
        return;
    const float fraction = m_Progress / m_Maximum;
    Layer* layer = m_BarMode ? m_BarLayout : m_ScreenLayout;
    Picture* back = m_BarMode ? m_BarBackground : m_ScreenEmptyBar;
    Picture* bar = m_BarMode ? m_Bar : m_ScreenBar;
    SizeBar(bar, fraction, m_BarMode ? m_BarFullWidth : m_ScreenFullWidth,
            m_BarMode ? m_BarFullTextureScale : m_ScreenFullTextureScale);
    layer->ResetInputState();
    layer->Update();
    back->Update();
    bar->Update();
    m_BarText->Update();
    m_ScreenText->Update();
    // Drawn here and not left to the main loop, which does not run while the caller is loading.
    GetHost().DrawFrame();
}

// Clears the messages that piled up during the load before it hides the layouts, so that they do
// not reach the game afterwards. It also serves Init, to start with both layouts hidden.
void GUILoadBar::Hide()
{
    FadeOutMusicForNextTrack();
    Host& host = GetHost();
    bool quit = false;
    for (int i = 0; i < kMaxDrainedMessages && host.PumpMessage(quit); ++i)
        if (quit)
        {
            // The quit message has been taken from the queue, so the wish must be passed on here
            // or it would be lost. The layouts stay as they are, as the program is ending.
            host.RequestQuit();
            return;
        }
    if (m_BarLayout)
    {
        SetEmptyText(m_BarText);
        m_BarLayout->SetVisible(false);
        m_BarLayout->ResetInputState();
    }
    if (m_ScreenLayout)
    {
        SetEmptyText(m_ScreenText);
        m_ScreenLayout->SetVisible(false);
        // Both layers are invisible by now, so the frame drawn here removes the load display from
        // the screen.
        UpdateBar();
    }
}
