/*
 * Runs a message box that has two shapes, an unfolded box and a caption bar, each under its own
 * layout root. The constructor finds and wires the widgets once and sets m_Ready last. Show stores
 * the button set, fills in the texts and calls Layout, which derives what is visible from
 * m_SingleButton, m_Expanded, m_Buttons and m_NextEnabled, so the mode has to be set before Show.
 * Clicks go to Press with a button index, and after the modal loop Show turns m_PressedIndex into
 * an answer flag.
 */
#include "game/gui/GUIMessageBoxBig.h"

#include "game/graphics/GraphicObject2D.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"

#include <algorithm>

namespace
{
// No button pressed yet: the answer is Cancel.
constexpr uint8_t kNoIndex = 0xFF;

bool Has(int32_t flags, int32_t flag)
{
    return (flags & flag) != 0;
}

// A label of the current language folder; a label the table lacks stands for itself.
std::u16string TextOf(const char16_t* label)
{
    const std::u16string& text = LANGUAGE().GetText(label);
    return text.empty() ? std::u16string(label) : text;
}

// The answer of a button index of the big box for a button set.
int32_t BigAnswerOf(uint8_t index, int32_t buttons)
{
    using Box = GUIMessageBoxBase;
    // The fallback for buttons 0 and 1 when the set holds none of their own flags: Retry if
    // offered, otherwise Cancel.
    const int32_t last = Has(buttons, Box::AnswerRetry) ? Box::AnswerRetry : Box::AnswerCancel;
    switch (index)
    {
    // Yes wins over Abort. For OK + Cancel (5) neither is set, so this button means Cancel.
    case 0:
        return Has(buttons, Box::AnswerYes)     ? Box::AnswerYes
               : Has(buttons, Box::AnswerAbort) ? Box::AnswerAbort
                                                : last;
    // OK wins over No. For Abort + Retry + Ignore (98) neither is set, so the middle button gives
    // Retry (32).
    case 1:
        return Has(buttons, Box::AnswerOK)   ? Box::AnswerOK
               : Has(buttons, Box::AnswerNo) ? Box::AnswerNo
                                             : last;
    // Shared by button 3 and the exit button, so closing the box gives the mildest answer on
    // offer: Yes + No (24) gives No (16), 98 gives Ignore (2), and OK alone (1) gives Cancel
    // although the set lacks it.
    case 2:
        return Has(buttons, Box::AnswerCancel)   ? Box::AnswerCancel
               : Has(buttons, Box::AnswerNo)     ? Box::AnswerNo
               : Has(buttons, Box::AnswerIgnore) ? Box::AnswerIgnore
                                                 : Box::AnswerCancel;
    case 3:
        return Box::AnswerNext;
    default:
        return Box::AnswerCancel;
    }
}
} // namespace

// Each return before the end leaves m_Ready false, with the widgets not yet looked up still null.
// The other methods therefore test m_Ready, or the pointer itself, before they use a widget.
GUIMessageBoxBig::GUIMessageBoxBig()
{
    m_Layer = gui::LoadLayout("MessageBoxBig.txt", "init\\menu");
    if (!m_Layer || !(m_Box = m_Layer->FindChildLayer(u"messageboxbig")))
        return;
    Layer& box = *m_Box;
    if (!(m_Background = box.FindPicture(u"messageboxbigback")) ||
        !(m_Button1 = box.FindGraphicButton(u"yesbutton")) ||
        !(m_Button2 = box.FindGraphicButton(u"nobutton")) ||
        !(m_Button3 = box.FindGraphicButton(u"cancelbutton")) ||
        !(m_ExitButton = box.FindGraphicButton(u"exit")) ||
        !(m_SpeechReplay = box.FindGraphicButton(u"speechreplay")) ||
        !(m_Decrease = box.FindGraphicButton(u"decrease")) ||
        !(m_Next = box.FindGraphicButton(u"nextbutton")) ||
        !(m_MessageText = box.FindText(u"text")) ||
        !(m_CaptionText = box.FindText(u"captiontext")) ||
        !(m_Label1 = box.FindText(u"yesbuttontext")) ||
        !(m_Label2 = box.FindText(u"nobuttontext")) ||
        !(m_Label3 = box.FindText(u"cancelbuttontext")) ||
        !(m_NextLabel = box.FindText(u"nextbuttontext")) ||
        !(m_ScrollBar = box.FindScrollBar(u"scroll")))
        return;
    m_CaptionRoot = gui::LoadLayout("MessageBoxcaption.txt", "init\\menu");
    if (!m_CaptionRoot || !(m_CaptionBar = m_CaptionRoot->FindChildLayer(u"messageboxcaption")) ||
        !(m_Increase = m_CaptionBar->FindGraphicButton(u"increase")) ||
        !(m_CaptionBarText = m_CaptionBar->FindText(u"captiontext")) ||
        !(m_CaptionPicture = m_CaptionBar->FindPicture(u"messageboxbigcaption")))
        return;

    // Textures are checked before any handler is bound, so a box that cannot be drawn stays not
    // ready and callers can choose another one.
    if (!GraphicObject2D::EnsureTexture(m_Background->GetTextureFileName(),
                                        m_Background->GetTextureFolder()))
        return;
    for (GraphicButton* button : {m_Button1, m_Button2, m_Button3, m_ExitButton})
        if (!GraphicObject2D::EnsureTexture(button->GetStateFileName(0), button->GetStateFolder(0)))
            return;

    for (Layer* root : {m_Layer, m_CaptionRoot})
    {
        root->SetUseCaption(false);
        root->SetUseCaptionExit(false);
    }
    m_Layer->SetUseColorBackground(true);
    m_Layer->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.2f);
    // Both roots are shown for the set-up below and hidden again just before the box becomes
    // ready.
    for (Layer* root : {m_Layer, m_CaptionRoot})
    {
        root->SetVisible(true);
        root->Update();
    }

    for (Layer* layer : {m_Box, m_CaptionBar})
    {
        layer->SetMoveable(true);
        layer->SetIgnoreMouse(false);
    }
    // The background, picture and texts ignore the mouse, while the two layers that hold them
    // accept it and can be moved.
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_Background, m_CaptionText, m_CaptionBarText, m_MessageText, m_CaptionPicture})
        widget->SetIgnoreMouse(true);
    m_SpeechReplay->SetDisabled(!m_SpeechReplayEnabled);

    m_Button1->AddEventHandler(GUIBase::EventLeftClick, [this] { Press(0); });
    m_Button2->AddEventHandler(GUIBase::EventLeftClick, [this] { Press(1); });
    m_Button3->AddEventHandler(GUIBase::EventLeftClick, [this] { Press(2); });
    // The exit button shares index 2 with button 3, so both give the same answer.
    m_ExitButton->AddEventHandler(GUIBase::EventLeftClick, [this] { Press(2); });
    m_Next->AddEventHandler(GUIBase::EventLeftClick, [this] { Press(3); });
    m_Increase->AddEventHandler(GUIBase::EventLeftClick, [this] { SetExpanded(true); });
    m_Decrease->AddEventHandler(GUIBase::EventLeftClick, [this] { SetExpanded(false); });
    m_ScrollBar->AddEventHandler(GUIBase::EventMoved, [this] { OnScroll(); });
    // The box and the caption bar copy each other's position when moved, so folding or unfolding
    // leaves the window where the player dragged it.
    m_Box->AddEventHandler(GUIBase::EventMoved,
                           [this]
                           {
                               float x, y;
                               m_Box->GetPosition(x, y);
                               m_CaptionBar->SetPosition(x, y);
                           });
    m_CaptionBar->AddEventHandler(GUIBase::EventMoved,
                                  [this]
                                  {
                                      float x, y;
                                      m_CaptionBar->GetPosition(x, y);
                                      m_Box->SetPosition(x, y);
                                  });
    m_Layer->AddEventHandlerWithSender(GUIBase::EventKey,
                                       [this](GUIBase* sender) { OnKey(sender); });
    m_Layer->SetFocus(true);

    for (Text* label : {m_Label1, m_Label2, m_Label3, m_NextLabel})
    {
        label->SetTextAlignment(15);
        label->SetTextColor(0, 0, 0, 255);
    }
    m_CaptionText->SetTextAlignment(13);
    m_CaptionBarText->SetTextAlignment(13);
    // The folder has to be selected before TextOf, which reads from the current one.
    LANGUAGE().SelectFolder(u"Global");
    m_NextLabel->SetSourceText(TextOf(u"Next"));

    m_ScrollBar->SetPageStep(1);
    m_ScrollBar->SetThumbStep(1);
    m_ScrollBar->SetArrowStep(1);

    // Only y is kept from the layout; both shapes start at x 0 and the same height, so they agree
    // before the first move.
    float x, y;
    m_Box->GetPosition(x, y);
    m_Box->SetPosition(0.0f, y);
    m_CaptionBar->SetPosition(0.0f, y);

    for (Layer* root : {m_Layer, m_CaptionRoot})
    {
        root->SetVisible(false);
        root->Update();
    }
    // Set last: from here on every widget pointer looked up above is known to be non-null.
    m_Ready = true;
}

GUIMessageBoxBig::~GUIMessageBoxBig() = default;

// Layout also makes both roots visible, so calling this on a hidden box shows it.
void GUIMessageBoxBig::SetExpanded(bool expanded)
{
    m_Expanded = expanded;
    Layout();
}

void GUIMessageBoxBig::Relayout()
{
    // The visibility test keeps a hidden box hidden, since SetExpanded would otherwise bring it
    // up.
    if (m_Layer && m_Layer->IsVisible())
        SetExpanded(true);
}

void GUIMessageBoxBig::Hide()
{
    // Checks the pointers instead of m_Ready, so it also works after a constructor that stopped
    // early. The fold state is left as it was.
    for (Layer* root : {m_Layer, m_CaptionRoot})
        if (root && root->IsVisible())
        {
            root->SetVisible(false);
            root->Update();
        }
}

void GUIMessageBoxBig::SetNextButtonEnabled(bool enabled)
{
    if (!m_Ready || enabled == m_NextEnabled)
        return;
    // The flag is kept even outside single-button mode, where the button stays hidden; the next
    // Layout in that mode reads it.
    m_NextEnabled = enabled;
    for (GUIBase* widget : std::initializer_list<GUIBase*>{m_Next, m_NextLabel})
    {
        widget->SetVisible(m_SingleButton && enabled);
        widget->Update();
        widget->BringToFront();
    }
}

void GUIMessageBoxBig::SetSpeechReplayEnabled(bool enabled)
{
    if (!m_Ready || enabled == m_SpeechReplayEnabled)
        return;
    m_SpeechReplayEnabled = enabled;
    // Outside single-button mode the visibility is left alone and only the disabled state changes.
    if (m_SingleButton)
        m_SpeechReplay->SetVisible(true);
    m_SpeechReplay->SetDisabled(!enabled);
    m_SpeechReplay->Update();
    m_SpeechReplay->BringToFront();
}

void GUIMessageBoxBig::Layout()
{
    if (!m_Ready)
        return;
    if (m_SingleButton)
    {
        for (GUIBase* widget :
             std::initializer_list<GUIBase*>{m_Button1, m_Button3, m_Label1, m_Label3})
            widget->SetVisible(false);
        // The single button is the middle one, because index 1 is the index that BigAnswerOf maps
        // to OK. Without the OK flag it is hidden too.
        const bool ok = Has(m_Buttons, AnswerOK);
        m_Button2->SetVisible(ok);
        m_Label2->SetVisible(ok);
        if (ok)
            m_Label2->SetSourceText(TextOf(u"OK"));
    }
    else
    {
        // With several buttons each label simply follows the visibility its button already has.
        m_Label1->SetVisible(m_Button1->IsVisible());
        m_Label2->SetVisible(m_Button2->IsVisible());
        m_Label3->SetVisible(m_Button3->IsVisible());
    }
    m_Layer->SetUseColorBackground(!m_SingleButton);
    // Exactly one of the two shapes is visible, although both roots are shown.
    m_Box->SetVisible(m_Expanded);
    m_CaptionBar->SetVisible(!m_Expanded);
    m_Increase->SetVisible(m_SingleButton);
    m_Decrease->SetVisible(m_SingleButton);
    // Either the enabled flag or AnswerNext in the button set brings up the next button, but only
    // in single-button mode.
    const bool next = m_SingleButton && (m_NextEnabled || Has(m_Buttons, AnswerNext));
    m_Next->SetVisible(next);
    m_NextLabel->SetVisible(next);

    // The text lays itself out only while it is shown: the roots show first.
    m_Layer->SetVisible(true);
    m_CaptionRoot->SetVisible(true);
    m_Layer->Update();
    m_MessageText->Update();
    // The line count is read after the text's Update. The thumb position is a line index: 10 lines
    // give the range 0 to 9, while 0 or 1 line gives 0 to 0. A thumb left at 12 is pulled back to
    // 9.
    const int32_t lines = m_MessageText->GetLineCount();
    const int32_t last = lines < 2 ? 0 : lines - 1;
    m_ScrollBar->SetThumbRange(0, last);
    m_ScrollBar->SetThumbPos(std::clamp(m_ScrollBar->GetThumbPos(), 0, last));
    m_Layer->Update();
    m_CaptionRoot->Update();
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_Layer, m_Background, m_CaptionPicture, m_Button1, m_Button2, m_Button3, m_ExitButton,
             m_CaptionText, m_CaptionBarText, m_MessageText, m_Label1, m_Label2, m_Label3,
             m_ScrollBar, m_SpeechReplay, m_Increase, m_Decrease, m_Next, m_NextLabel})
        widget->BringToFront();
}

int32_t GUIMessageBoxBig::Show(const std::u16string& caption, const std::u16string& text,
                               int32_t buttons, bool modal)
{
    if (!m_Ready)
        return 0;
    // A modal box must start unfolded, or its answer buttons would be hidden with the box. A
    // non-modal one keeps the last fold state, which on a new object is folded.
    if (modal)
        m_Expanded = true;
    m_Buttons = buttons;
    // Leaves before the texts change, so a modal box on display keeps its own caption and message.
    if (ms_Running)
        return 0;
    m_CaptionText->SetSourceText(caption);
    m_CaptionBarText->SetSourceText(caption);
    // Showing the same text again keeps the player's scroll position; a new text starts at its
    // first line.
    if (text != m_MessageText->GetSourceText())
    {
        m_ScrollBar->SetThumbPos(0);
        m_MessageText->SetSourceText(text);
        m_MessageText->SetFirstLine(m_ScrollBar->GetThumbPos());
    }
    Layout();
    if (!modal)
        return 0;
    // Clears the index of an earlier showing, so a loop ended without a press does not repeat the
    // old answer.
    m_PressedIndex = kNoIndex;
    // Return answers the box shown now, whichever widget took the focus since.
    m_Layer->SetFocus(true);
    // The references captured here stay valid because the loop runs to its end before Show
    // returns.
    const bool quit = RunModalLoop([this, &caption, &text] { PressScripted(caption, text); });
    m_Layer->SetVisible(false);
    m_CaptionRoot->SetVisible(false);
    m_Layer->Update();
    m_CaptionRoot->Update();
    // A quit message counts as Cancel, whatever was pressed.
    return quit ? AnswerCancel : BigAnswerOf(m_PressedIndex, buttons);
}

void GUIMessageBoxBig::PressScripted(const std::u16string& caption, const std::u16string& text)
{
    // Next is taken out of the set before the script is asked, as it is this box's own button and
    // not one of the usual answers.
    const int32_t answer = SystemMessageBox(caption, text, m_Buttons & ~AnswerNext);
    GraphicButton* buttons[4] = {m_Button1, m_Button2, m_Button3, m_Next};
    // Clicks the first visible button that yields the wanted answer; the loop stops once a click
    // has ended the modal run.
    for (uint8_t index = 0; index < 4 && ms_Running; ++index)
        if (buttons[index]->IsVisible() && BigAnswerOf(index, m_Buttons) == answer)
            ClickButton(*buttons[index]);
    // No button matched or the click did not end the run: try exit, then press index 2 directly,
    // so a headless run does not depend on a widget accepting the click.
    if (ms_Running)
        ClickButton(*m_ExitButton);
    if (ms_Running)
        Press(2);
}
