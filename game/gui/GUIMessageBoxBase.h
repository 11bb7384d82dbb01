#pragma once
// The common base of the game's own message boxes: a layer from a layout file with a
// background, three answer buttons with their labels, an exit button, the caption and message
// texts and, in the middle box, a scroll bar. A box is shown modally: the modal loop keeps the
// game running (messages, timers, idle frames) with only the GUI's own input handlers active
// until a button ends it. Only one modal box runs at a time, whatever its kind.
// Headless (no display) a box takes its answer from the message-box script and presses that
// button itself, so nothing ever waits for a player.
#include <cstdint>
#include <functional>
#include <string>

class GUIBase;
class GraphicButton;
class Layer;
class Picture;
class ScrollBar;
class Text;

class GUIMessageBoxBase
{
public:
    // Answer flags; a button set is their sum, an answer one of them.
    enum Answer : int32_t
    {
        AnswerOK = 1,
        AnswerIgnore = 2,
        AnswerCancel = 4,
        AnswerYes = 8,
        AnswerNo = 16,
        AnswerRetry = 32,
        AnswerAbort = 64,
        AnswerNext = 128,
    };

    GUIMessageBoxBase();
    virtual ~GUIMessageBoxBase();
    GUIMessageBoxBase(const GUIMessageBoxBase&) = delete;
    GUIMessageBoxBase& operator=(const GUIMessageBoxBase&) = delete;

    bool IsReady() const { return m_Ready; }
    Layer* GetLayer() const { return m_Layer; }
    // Whether the text would be cut in the message text widget; false when not ready.
    bool TextOverflows(const std::u16string& text);
    // Shows the box and waits for a button; the answer flag, or 0 when another modal box runs.
    int32_t ShowModal(const std::u16string& caption, const std::u16string& text, int32_t flags);

    // The answer of a button index (0 button 1, 1 button 2, 2 button 3 or exit) for a set.
    static int32_t AnswerOf(uint8_t index, int32_t flags);

    // The running flag shared by every modal box.
    static bool IsModalRunning() { return ms_Running; }
    static void EndModal() { ms_Running = false; }
    // Runs the modal loop until a button clears the running flag or a quit message arrives
    // (the application is then asked to quit; the answer is true). `pressScripted` runs once
    // first when headless.
    static bool RunModalLoop(const std::function<void()>& pressScripted);
    // One pass of the modal loop: takes one window message, or when none waits advances the
    // timers and runs one idle frame of the application; quit tells of a quit message. The
    // event system's handler level is raised to 3 around it. Tests put their own pass in
    // (null: the application's).
    using ModalPass = std::function<void(bool& quit)>;
    static void SetModalPass(ModalPass pass);
    // The operating system's box for a button set, its answer as a flag (headless: the
    // message-box script's answer).
    static int32_t SystemMessageBox(const std::u16string& caption, const std::u16string& text,
                                    int32_t flags);

protected:
    // Looks the widgets up by name, stopping at the first missing one, then runs Setup.
    void Build(const std::string& fileName, const char16_t* backgroundName, const char16_t* label1,
               const char16_t* label2, const char16_t* label3, const char16_t* scrollName);
    // Binds the widgets; sets ready when the textures are known.
    bool Setup();
    void Press(uint8_t index);
    // A left click on the widget as the pointer would give it: enter, press, release, leave.
    static void ClickButton(GUIBase& button);
    void OnKey(GUIBase* sender);
    void OnScroll();

    Layer* m_Layer = nullptr;
    Picture* m_Background = nullptr;
    GraphicButton* m_Button1 = nullptr;
    GraphicButton* m_Button2 = nullptr;
    GraphicButton* m_Button3 = nullptr;
    GraphicButton* m_ExitButton = nullptr;
    Text* m_MessageText = nullptr;
    Text* m_CaptionText = nullptr;
    Text* m_Label1 = nullptr;
    Text* m_Label2 = nullptr;
    Text* m_Label3 = nullptr;
    ScrollBar* m_ScrollBar = nullptr;
    uint8_t m_PressedIndex = 0;
    bool m_Ready = false;

    static bool ms_Running;
};
