#pragma once
// The tool tip: the hint text of the widget under the pointer in a small white box with black
// text beside the pointer, shown half a second after the pointer came to rest on the widget,
// kept inside the screen. The GUI makes one, tells it the widget and the pointer position,
// may suppress it, and draws it after every layer. It is no widget itself: it owns a picture
// and a text that it places and draws.
#include <cstdint>
#include <memory>
#include <string>

class GUIBase;
class Picture;
class Text;

class ToolTip
{
public:
    // fontFace: the GUI's default font face.
    explicit ToolTip(const std::string& fontFace = std::string());
    virtual ~ToolTip();
    ToolTip(const ToolTip&) = delete;
    ToolTip& operator=(const ToolTip&) = delete;

    // The widget under the pointer (null: none, which hides the tip). A new widget arms the
    // delay; the tip shows when it has run out.
    void SetTarget(GUIBase* target);
    GUIBase* GetTarget() const { return m_Target; }
    // Stores the pointer position; once the delay has run out the tip is updated.
    void SetPointerPosition(int16_t x, int16_t y);
    // true hides the tip, whatever the target.
    void SetSuppressed(bool suppressed);
    bool IsSuppressed() const { return m_Suppressed; }
    // Lays out, places and shows or hides the tip; whether both widgets' updates succeeded.
    bool Update();
    // Brings both widgets on top of the screen (after the GUI's layers).
    void Draw();

    // Distance of the box from the pointer (pixels), used by the next placement.
    void SetOffset(int16_t x, int16_t y);
    // The colours reach the widgets only at construction: later values are stored.
    void SetTextColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void SetBackgroundColour(float r, float g, float b, float a);
    // The delay the next SetTarget arms (seconds; 0.5 until set).
    void SetDelay(float seconds) { m_Delay = seconds; }
    float GetDelay() const { return m_Delay; }

    Picture& GetBackground() const { return *m_Background; }
    Text& GetText() const { return *m_Text; }

    // The box of a measured text (w0 x h0 pixels) for the pointer at (px, py) on a screen of
    // sw x sh: beside the pointer, flipped to the other side at the right and bottom edges,
    // never starting at a negative coordinate.
    static void Place(int32_t w0, int32_t h0, int32_t px, int32_t py, int32_t offsetX,
                      int32_t offsetY, int32_t sw, int32_t sh, int32_t& x, int32_t& y, int32_t& w,
                      int32_t& h);

private:
    void OnDelayElapsed();
    void RemoveTimer();

    GUIBase* m_Target = nullptr;
    std::unique_ptr<Text> m_Text;
    std::unique_ptr<Picture> m_Background;
    std::u16string m_ShownText;
    int16_t m_Offset[2] = {16, 16};
    int16_t m_Pointer[2] = {0, 0};
    uint8_t m_TextColour[4] = {0, 0, 0, 255};
    float m_BackgroundColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_Delay = 0.5f;
    bool m_Suppressed = false;
    bool m_DelayElapsed = false;
    bool m_Relayout = false;

    static uint32_t ms_TimerId;
};
