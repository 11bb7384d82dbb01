#pragma once
// The big message box ("MessageBoxBig.txt" with its minimised caption bar from
// "MessageBoxcaption.txt"): long texts such as mission and tutorial messages, with a scroll
// bar, a next button and a speech replay button. It can wait modally for an answer or stay
// open while the game goes on; its caption bar lets the player fold it away and back.
#include "game/gui/GUIMessageBoxBase.h"

class GUIMessageBoxBig : public GUIMessageBoxBase
{
public:
    GUIMessageBoxBig();
    ~GUIMessageBoxBig() override;

    // The full-screen root layer "MessageBoxBig" and the caption bar's root.
    Layer* GetRootLayer() const { return m_Layer; }
    Layer* GetCaptionRootLayer() const { return m_CaptionRoot; }
    // Modal: waits and returns the answer flag (Next 128 included). Not modal: 0 at once, the
    // box stays open. 0 as well while another modal box runs.
    int32_t Show(const std::u16string& caption, const std::u16string& text, int32_t buttons,
                 bool modal);
    // Hides both root layers (those visible) and updates them.
    void Hide();
    // One button ("OK") in place of the answer buttons, with fold, unfold and next buttons.
    void SetSingleButtonMode(bool single) { m_SingleButton = single; }
    bool IsSingleButtonMode() const { return m_SingleButton; }
    void SetNextButtonEnabled(bool enabled);
    void SetSpeechReplayEnabled(bool enabled);
    // Unfolds a shown box and lays it out again.
    void Relayout();
    GraphicButton* GetSpeechReplayButton() const { return m_SpeechReplay; }
    bool IsExpanded() const { return m_Expanded; }

private:
    void Layout();
    void SetExpanded(bool expanded);
    void PressScripted(const std::u16string& caption, const std::u16string& text);

    Layer* m_Box = nullptr;
    GraphicButton* m_SpeechReplay = nullptr;
    GraphicButton* m_Decrease = nullptr;
    GraphicButton* m_Next = nullptr;
    Text* m_NextLabel = nullptr;
    Layer* m_CaptionRoot = nullptr;
    Layer* m_CaptionBar = nullptr;
    GraphicButton* m_Increase = nullptr;
    Text* m_CaptionBarText = nullptr;
    Picture* m_CaptionPicture = nullptr;
    int32_t m_Buttons = 0;
    bool m_SingleButton = false;
    bool m_NextEnabled = false;
    bool m_SpeechReplayEnabled = false;
    bool m_Expanded = false;
};
