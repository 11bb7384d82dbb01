#pragma once
// The single-line text input: a layer with a text part showing the window of the text that
// fits and a one-pixel caret picture, and a text base holding the whole text, font and colours.
// With the keyboard focus it takes typed characters (through two filters: no special
// characters, digits only) and editing keys, keeps the caret in view by scrolling, places the
// caret where it is clicked and blinks it once a second. Every edit fires event 12; Return
// fires 14 and gives the focus up; Escape fires 15.
#include "game/gui/Layer.h"
#include "game/gui/TextBase.h"

class Picture;
class Text;

class EditBox : public TextBase, public Layer
{
public:
    EditBox(const std::u16string& name, GUIBase* parent);
    // Removes the blink timer.
    ~EditBox() override;

    // The last key (event 13) and the click (event 5).
    virtual void OnKey();
    virtual void OnClick();

    void BringToFront() override;
    void SendToBack() override;
    // The whole rectangle takes the pointer.
    bool IsTransparentAt(uint16_t& x, uint16_t& y) override;
    bool GetTextureCoordinates(int16_t x, int16_t y, float& u, float& v) override;
    void OnMouseLeave() override { Layer::OnMouseLeave(); }
    void OnLeftReleased() override { Layer::OnLeftReleased(); }
    void OnMiddleReleased() override { Layer::OnMiddleReleased(); }
    void OnRightReleased() override { Layer::OnRightReleased(); }
    bool Update() override;

    // Whether a typed character is refused by the switched-on filters.
    bool IsCharacterRefused(char16_t character) const;
    void SetNoSpecialCharacters(bool on) { m_NoSpecialCharacters = on; }
    bool GetNoSpecialCharacters() const { return m_NoSpecialCharacters; }
    void SetDigitsOnly(bool on) { m_DigitsOnly = on; }
    bool GetDigitsOnly() const { return m_DigitsOnly; }
    // The caret picture's background colour.
    void SetCursorColor(float r, float g, float b, float a);
    void GetCursorColor(float& r, float& g, float& b, float& a) const;
    // Column 0, caret before the first character.
    void ResetCaret();
    // The blink timer's call: a focused, visible box alternates its caret; otherwise hidden.
    void BlinkCursor();

    // The other names the callers use.
    bool IsCharacterRejected(char16_t character) const { return IsCharacterRefused(character); }
    void SetSpecialCharacterFilter(bool on) { SetNoSpecialCharacters(on); }
    bool HasSpecialCharacterFilter() const { return GetNoSpecialCharacters(); }
    bool IsDigitsOnly() const { return GetDigitsOnly(); }
    void SetCaretColor(float r, float g, float b, float a) { SetCursorColor(r, g, b, a); }
    void GetCaretColor(float& r, float& g, float& b, float& a) const { GetCursorColor(r, g, b, a); }
    void BlinkCaret() { BlinkCursor(); }

    // The part of the text from the start of the visible window that fits the width.
    std::u16string GetVisibleText();
    // The width of a text in the box's font.
    uint16_t MeasureText(std::u16string_view text);

    int16_t GetColumn() const { return m_Column; }
    int16_t GetCaretIndex() const { return m_CaretIndex; }
    Text* GetTextPart() const { return m_TextPart; }
    Picture* GetCaret() const { return m_Caret; }

protected:
    // The length of what the text part shows, which the column may not pass.
    virtual size_t ShownLength() { return GetVisibleText().size(); }
    uint8_t MeasureFormat() const;
    uint16_t CharWidth(char16_t character);
    void SelectFont();
    // Stores the text, clamps the column to the length of the visible text, flags the text,
    // updates and fires event 12.
    void FinishEdit(const std::u16string& text);
    void SetCaret(int16_t column, int16_t caretIndex)
    {
        m_Column = column;
        m_CaretIndex = caretIndex;
    }

    Text* m_TextPart = nullptr;
    Picture* m_Caret = nullptr;
    int16_t m_Column = 0;
    int16_t m_CaretIndex = -1;
    uint16_t m_VisibleWidth = 0;

private:
    uint32_t m_BlinkTimer = 0;
    bool m_NoSpecialCharacters = false;
    bool m_DigitsOnly = false;
};
