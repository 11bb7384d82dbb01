/*
 * Shows a modal question inside the running game and returns the chosen answer flag. Build loads
 * the layout and finds its widgets, and Setup wires the buttons to Press and marks the box ready.
 * ShowModal fills in texts and buttons, then stays in RunModalLoop, which keeps the application
 * going until Press clears ms_Running; AnswerOf finally turns the pressed button's index into a
 * flag. ms_Running is shared by all boxes, so one can be open at a time. ShowModal uses the
 * widgets unchecked and therefore needs a box that became ready.
 */
#include "game/gui/GUIMessageBoxBase.h"

#include "game/data/LogFiles.h"
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GUIInputRouter.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/shell/Application.h"
#include "game/shell/ShellHelpers.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/TimerImpl.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>

// Both the loop condition of RunModalLoop and the sign that a box is open, which makes ShowModal
// refuse a second one.
bool GUIMessageBoxBase::ms_Running = false;

namespace
{
// When set, runs in place of ApplicationPass for every box; an empty function restores the normal
// pass.
GUIMessageBoxBase::ModalPass g_ModalPass;
// Set while the refusal of a second box is being logged: the log's own box must not recurse.
bool g_ReportingRefusal = false;

constexpr int32_t kOK = GUIMessageBoxBase::AnswerOK;
constexpr int32_t kIgnore = GUIMessageBoxBase::AnswerIgnore;
constexpr int32_t kCancel = GUIMessageBoxBase::AnswerCancel;
constexpr int32_t kYes = GUIMessageBoxBase::AnswerYes;
constexpr int32_t kNo = GUIMessageBoxBase::AnswerNo;
constexpr int32_t kRetry = GUIMessageBoxBase::AnswerRetry;
constexpr int32_t kAbort = GUIMessageBoxBase::AnswerAbort;

bool Has(int32_t flags, int32_t flag)
{
    return (flags & flag) != 0;
}

// A label of the "Global" language folder; a label the table lacks stands for itself.
std::u16string GlobalText(const char16_t* label)
{
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Global");
    // The table's answer for an unknown label is an empty text, which would leave a button blank;
    // the label itself is returned instead.
    const std::u16string& text = language.GetText(label);
    return text.empty() ? std::u16string(label) : text;
}

// The operating system's button set for an answer-flag set, and its answers back.
unsigned StyleOf(int32_t flags)
{
    // The whole sum has to match, not single flags: Yes 8 + No 16 = 24 gives the yes/no box. A sum
    // not listed, such as No 16 + Cancel 4 = 20, falls to the plain OK box, whose answer is then
    // OK.
    switch (flags)
    {
    case kOK + kCancel:
        return platform::MB_OKCANCEL;
    case kYes + kNo:
        return platform::MB_YESNO;
    case kYes + kNo + kCancel:
        return platform::MB_YESNOCANCEL;
    case kAbort + kRetry + kIgnore:
        return platform::MB_ABORTRETRYIGNORE;
    case kRetry + kCancel:
        return platform::MB_RETRYCANCEL;
    default:
        return platform::MB_OK;
    }
}

int32_t FlagOf(int result)
{
    switch (result)
    {
    case platform::IDOK:
        return kOK;
    case platform::IDCANCEL:
        return kCancel;
    case platform::IDABORT:
        return kAbort;
    case platform::IDRETRY:
        return kRetry;
    case platform::IDIGNORE:
        return kIgnore;
    case platform::IDYES:
        return kYes;
    case platform::IDNO:
        return kNo;
    default:
        // 0 is no answer flag, so a result outside the list matches no button.
        return 0;
    }
}

// One pass of the application: a window message, else the timers and one idle frame.
void ApplicationPass(bool& quit)
{
    auto* application = dynamic_cast<Application*>(NiApplication::ms_pkApplication);
    if (!application)
    {
        // Nothing could ever press a button: the box ends at once.
        GUIMessageBoxBase::EndModal();
        return;
    }
    // Window messages go first; timers and a frame run only in a pass that found no message. The
    // caller is blocked inside ShowModal, so without these two calls timers and drawing would
    // stand still while the box is open.
    if (!application->PumpMessage(quit))
    {
        TIMER().Tick();
        shell::RunApplicationIdle();
    }
}
} // namespace

GUIMessageBoxBase::GUIMessageBoxBase() = default;

GUIMessageBoxBase::~GUIMessageBoxBase() = default;

void GUIMessageBoxBase::SetModalPass(ModalPass pass)
{
    g_ModalPass = std::move(pass);
}

int32_t GUIMessageBoxBase::AnswerOf(uint8_t index, int32_t flags)
{
    // The order of the tests must agree with the buttons ShowModal makes visible. Yes + No +
    // Cancel (28) gives Yes, No, Cancel for 0, 1, 2; Abort + Retry + Ignore (98) gives Abort,
    // Retry, Ignore. The exit button also reports 2, so closing a box that has only OK (1) returns
    // Cancel (4), a flag the caller did not pass.
    switch (index)
    {
    case 0:
        return Has(flags, kYes)     ? kYes
               : Has(flags, kAbort) ? kAbort
               : Has(flags, kRetry) ? kRetry
                                    : kCancel;
    case 1:
        return Has(flags, kOK)      ? kOK
               : Has(flags, kNo)    ? kNo
               : Has(flags, kRetry) ? kRetry
                                    : kCancel;
    default:
        if (Has(flags, kCancel))
            return kCancel;
        return Has(flags, kNo) ? kNo : Has(flags, kIgnore) ? kIgnore : kCancel;
    }
}

int32_t GUIMessageBoxBase::SystemMessageBox(const std::u16string& caption,
                                            const std::u16string& text, int32_t flags)
{
    // Both texts are converted to code page 1252, so characters outside it do not reach the system
    // box.
    return FlagOf(platform::MessageBox(platform::Utf16ToCp1252(text),
                                       platform::Utf16ToCp1252(caption), StyleOf(flags)));
}

bool GUIMessageBoxBase::RunModalLoop(const std::function<void()>& pressScripted)
{
    bool ended = false;
    // Set before the scripted press, which clears it again through Press. The do loop still makes
    // one pass in that case.
    ms_Running = true;
    if (platform::IsHeadless() && pressScripted)
        pressScripted();
    EventSystemImpl& events = EVENTSYSTEM();
    do
    {
        // Level 3 holds off handlers of lower priority, the game's, while the GUI's own at
        // priority 3 still run. The former level is put back after each pass, so code outside the
        // box does not meet the raised one.
        const uint16_t level = events.GetMinimumLevel();
        events.SetMinimumLevel(3);
        bool quit = false;
        if (g_ModalPass)
            g_ModalPass(quit);
        else
            ApplicationPass(quit);
        events.SetMinimumLevel(level);
        // This inner loop has taken the quit, so it is requested again for the application, and
        // the box closes without a press.
        if (quit)
        {
            Application::RequestQuit();
            ms_Running = false;
            ended = true;
        }
    } while (ms_Running);
    return ended;
}

void GUIMessageBoxBase::Build(const std::string& fileName, const char16_t* backgroundName,
                              const char16_t* label1, const char16_t* label2,
                              const char16_t* label3, const char16_t* scrollName)
{
    m_Layer = gui::LoadLayout(fileName, "init\\menu");
    if (!m_Layer)
        return;
    Layer& layer = *m_Layer;
    // The tests stop at the first widget not found, leaving the later pointers unset. Setup is
    // then not reached and the box does not become ready. The background, label and scroll bar
    // names differ between boxes, while the other names must be the same in each layout.
    if (!(m_Background = layer.FindPicture(backgroundName)) ||
        !(m_Button1 = layer.FindGraphicButton(u"yesbutton")) ||
        !(m_Button2 = layer.FindGraphicButton(u"nobutton")) ||
        !(m_Button3 = layer.FindGraphicButton(u"cancelbutton")) ||
        !(m_ExitButton = layer.FindGraphicButton(u"exit")) ||
        !(m_MessageText = layer.FindText(u"text")) ||
        !(m_CaptionText = layer.FindText(u"captiontext")) || !(m_Label1 = layer.FindText(label1)) ||
        !(m_Label2 = layer.FindText(label2)) || !(m_Label3 = layer.FindText(label3)))
        return;
    // A null name means a box without a scroll bar, which is why m_ScrollBar is tested before each
    // use.
    if (scrollName && !(m_ScrollBar = layer.FindScrollBar(scrollName)))
        return;
    Setup();
}

bool GUIMessageBoxBase::Setup()
{
    // The textures are checked before any handler is added, so a box that fails here has nothing
    // wired.
    if (!GraphicObject2D::EnsureTexture(m_Background->GetTextureFileName(),
                                        m_Background->GetTextureFolder()))
        return false;
    for (GraphicButton* button : {m_Button1, m_Button2, m_Button3, m_ExitButton})
        if (!GraphicObject2D::EnsureTexture(button->GetStateFileName(0), button->GetStateFolder(0)))
            return false;

    Layer& layer = *m_Layer;
    layer.SetUseCaption(false);
    layer.SetUseCaptionExit(false);
    layer.SetVisible(true);
    layer.SetIgnoreMouse(false);
    layer.SetUseColorBackground(true);
    layer.SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.2f);
    layer.Update();
    layer.SetVisible(false);
    layer.Update();

    m_Button1->AddEventHandler(GUIBase::EventLeftClick, [this] { Press(0); });
    m_Button2->AddEventHandler(GUIBase::EventLeftClick, [this] { Press(1); });
    m_Button3->AddEventHandler(GUIBase::EventLeftClick, [this] { Press(2); });
    // The exit button shares index 2 with the third button, so closing the box answers like
    // Cancel, No or Ignore, whichever that button stands for.
    m_ExitButton->AddEventHandler(GUIBase::EventLeftClick, [this] { Press(2); });

    layer.AddEventHandlerWithSender(GUIBase::EventKey, [this](GUIBase* sender) { OnKey(sender); });
    layer.SetFocus(true);

    m_MessageText->SetTextAlignment(7);
    m_CaptionText->SetTextAlignment(13);
    for (Text* label : {m_Label1, m_Label2, m_Label3})
    {
        label->SetTextAlignment(15);
        label->SetTextColor(0, 0, 0, 255);
    }
    if (m_ScrollBar)
    {
        m_ScrollBar->AddEventHandler(GUIBase::EventMoved, [this] { OnScroll(); });
        // OnScroll uses the thumb position as the index of the first line shown, so each step of 1
        // moves the text by one line.
        m_ScrollBar->SetPageStep(1);
        m_ScrollBar->SetThumbStep(1);
        m_ScrollBar->SetArrowStep(1);
    }
    // Set last, once every widget is found and wired; TextOverflows relies on it.
    m_Ready = true;
    return true;
}

void GUIMessageBoxBase::Press(uint8_t index)
{
    // Only records the choice and lets the loop end after the current pass. ShowModal hides the
    // box and reads the index afterwards.
    m_PressedIndex = index;
    ms_Running = false;
}

void GUIMessageBoxBase::OnKey(GUIBase*)
{
    std::u16string key;
    bool isKeyCode = false;
    GUIBase::GetLastKeyChar(key, isKeyCode);
    // Only Return as a key code counts; the same character sent as text is ignored.
    if (!isKeyCode || key != u"\r")
        return;
    // Return presses the first button if shown, else the second: Yes in a yes/no box, OK in a box
    // with only OK.
    Press(m_Button1->IsVisible() ? 0 : 1);
}

void GUIMessageBoxBase::OnScroll()
{
    m_MessageText->SetFirstLine(m_ScrollBar->GetThumbPos());
    m_MessageText->Update();
}

bool GUIMessageBoxBase::TextOverflows(const std::u16string& text)
{
    // A box that is not ready reports that the text fits, so the caller has to check readiness
    // separately.
    if (!m_Ready)
        return false;
    // The text is laid out while the layer is visible, then the layer is hidden again before the
    // result is read. The measured text stays in the widget until ShowModal sets its own.
    m_Layer->SetVisible(true);
    m_Layer->Update();
    m_MessageText->SetSourceText(text);
    m_MessageText->Update();
    m_Layer->SetVisible(false);
    m_Layer->Update();
    m_MessageText->Update();
    return m_MessageText->WasTextCut();
}

int32_t GUIMessageBoxBase::ShowModal(const std::u16string& caption, const std::u16string& text,
                                     int32_t flags)
{
    // A second box would share ms_Running with the first, and one press would end both loops. The
    // call is logged and returns 0, which is no answer flag.
    if (ms_Running)
    {
        if (!g_ReportingRefusal)
        {
            g_ReportingRefusal = true;
            LogFiles& log = LOGFILES();
            log.m_File = u"GUIMessageBoxBase";
            log.m_Line = 209;
            log.LogDebug(false, u"Do not call System-Modal-MessageBox double!");
            g_ReportingRefusal = false;
        }
        return 0;
    }
    m_CaptionText->SetSourceText(caption);
    m_MessageText->SetSourceText(text);

    const bool yes = Has(flags, kYes), no = Has(flags, kNo), ok = Has(flags, kOK);
    const bool cancel = Has(flags, kCancel), retry = Has(flags, kRetry);
    const bool abort = Has(flags, kAbort), ignore = Has(flags, kIgnore);
    // Yes + No (24) shows buttons 1 and 3, OK + Cancel (5) shows 2 and 3, and OK alone only the
    // middle one. Retry moves: with Cancel it takes button 1, without it button 2. A change here
    // needs the same change in the labels below and in AnswerOf.
    m_Button1->SetVisible(yes || abort || (retry && cancel));
    m_Button2->SetVisible(ok || (retry && !cancel) || (no && cancel));
    m_Button3->SetVisible(cancel || no || ignore);
    if (yes)
        m_Label1->SetSourceText(GlobalText(u"Yes"));
    else if (abort)
        m_Label1->SetSourceText(GlobalText(u"Abort"));
    else if (retry && cancel)
        m_Label1->SetSourceText(GlobalText(u"Retry"));
    if (ok)
        m_Label2->SetSourceText(GlobalText(u"OK"));
    else if (retry && !cancel)
        m_Label2->SetSourceText(GlobalText(u"Retry"));
    else if (no && cancel)
        m_Label2->SetSourceText(GlobalText(u"No"));
    if (cancel)
        m_Label3->SetSourceText(GlobalText(u"Cancel"));
    else if (no)
        m_Label3->SetSourceText(GlobalText(u"No"));
    else if (ignore)
        m_Label3->SetSourceText(GlobalText(u"Ignore"));
    // Labels are separate widgets and keep the text of an earlier box, so each must be hidden
    // along with its button.
    m_Label1->SetVisible(m_Button1->IsVisible());
    m_Label2->SetVisible(m_Button2->IsVisible());
    m_Label3->SetVisible(m_Button3->IsVisible());

    m_Layer->SetVisible(true);
    m_Layer->Update();
    // Return answers the box shown now, whichever widget took the focus since.
    m_Layer->SetFocus(true);

    if (m_ScrollBar)
    {
        // Read after the layer's update above, which has laid out the new text; with nothing cut
        // there is nothing to scroll.
        m_ScrollBar->SetDisabled(!m_MessageText->WasTextCut());
        m_ScrollBar->SetThumbPos(0);
        m_MessageText->SetFirstLine(0);
        m_MessageText->Update();
        // The largest first-line index: 12 lines give the range 0 to 11. An empty text gives 0
        // instead of -1, which keeps the bounds of the clamp below in order.
        const int32_t last = std::max(m_MessageText->GetLineCount() - 1, 0);
        m_ScrollBar->SetThumbRange(0, last);
        m_ScrollBar->SetThumbPos(std::clamp(m_ScrollBar->GetThumbPos(), 0, last));
        m_ScrollBar->Update();
    }

    // Each call puts its widget in front of the earlier ones, so the order builds the stack:
    // background, buttons, then the texts over them, and the scroll bar last.
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_Layer, m_Background, m_Button1, m_Button2, m_Button3, m_ExitButton, m_CaptionText,
             m_MessageText, m_Label1, m_Label2, m_Label3})
        widget->BringToFront();
    if (m_ScrollBar)
        m_ScrollBar->BringToFront();

    // The lambda runs only in headless mode, where no player can click. It may hold the texts by
    // reference because RunModalLoop calls it before returning.
    RunModalLoop(
        [this, &caption, &text, flags]
        {
            const int32_t answer = SystemMessageBox(caption, text, flags);
            for (uint8_t index = 0; index < 3; ++index)
            {
                GraphicButton* button = index == 0 ? m_Button1 : index == 1 ? m_Button2 : m_Button3;
                // Visibility matters because two indices can give one answer: with Yes + No (24),
                // both 1 and 2 mean No, but only button 3 is shown.
                if (button->IsVisible() && AnswerOf(index, flags) == answer)
                {
                    ClickButton(*button);
                    break;
                }
            }
            // An answer no shown button gives, or a button that took no click: the exit button's.
            if (ms_Running)
                ClickButton(*m_ExitButton);
            // Last resort when even the exit button took no click; without it the headless loop
            // could run forever.
            if (ms_Running)
                Press(2);
        });

    m_Layer->SetVisible(false);
    m_Layer->Update();
    return AnswerOf(m_PressedIndex, flags);
}

void GUIMessageBoxBase::ClickButton(GUIBase& button)
{
    // Through the GUI's input routing at the button's centre, as the player's click comes.
    int16_t x, y;
    button.GetAbsolutePixelPosition(x, y);
    uint16_t width, height;
    button.GetPixelSize(width, height);
    // The centre of the button: at x 100 with width 80 the click lands at 140.
    x = static_cast<int16_t>(x + width / 2);
    y = static_cast<int16_t>(y + height / 2);
    GUIInputRouter& router = GUI().GetInputRouter();
    int16_t oldX, oldY;
    router.GetMousePosition(oldX, oldY);
    // Both calls are needed: MousePress reads the position from the router and sends the press to
    // the hover widget.
    router.SetMousePosition(x, y);
    router.UpdateHover(x, y);
    const bool routed = router.GetHoverWidget() == &button;
    if (routed)
    {
        router.MousePress(0);
        router.MouseRelease(0);
    }
    // The pointer and the hover go back to where they were, so the simulated click leaves no trace
    // in the routing.
    router.SetMousePosition(oldX, oldY);
    router.UpdateHover(oldX, oldY);
    if (routed)
        return;
    // Something lies over the button: the click goes to it directly.
    button.OnMouseEnter();
    // Follows the order the routing would use, enter, press, release, leave, so the button goes
    // through the same states as in a real click.
    button.OnLeftPressed(x, y);
    button.OnLeftReleased();
    button.OnMouseLeave();
}
