#pragma once
// The static text widget: one text laid out by alignment (1 left, 2 right, 4 top, 8 bottom)
// and formatting (2 wrap, 4 cut, 8 keep the last lines), optionally sized to its text. It draws
// through a 2D text object made when it is first visible and dropped whenever it is hidden.
#include "game/gui/TextBase.h"

#include <memory>

class TextObject2D;

class Text : public TextBase
{
public:
    Text(const std::u16string& name, GUIBase* parent);
    ~Text() override;

    void BringToFront() override;
    void SendToBack() override;
    // A text takes the pointer over its whole rectangle.
    bool IsTransparentAt(uint16_t& x, uint16_t& y) override;
    bool GetTextureCoordinates(int16_t x, int16_t y, float& u, float& v) override;
    void OnMouseLeave() override;
    bool Update() override;

    void SetTextAlignment(uint8_t alignment);
    uint8_t GetTextAlignment() const;
    void SetTextFormatting(uint8_t formatting);
    uint8_t GetTextFormatting() const;
    // Lines scrolled out at the top.
    void SetFirstLine(int32_t line);
    int32_t GetFirstLine() const { return m_FirstLine; }
    int32_t GetLineCount() const { return m_LineCount; }
    bool WasTextCut() const { return m_TextCut; }
    // The text as shown: formatted for the widget's size, or as set without formatting, without
    // a text object or with a character height of 0.
    std::u16string GetDisplayText();

    TextObject2D* GetTextObject() const { return m_TextObject.get(); }

private:
    std::unique_ptr<TextObject2D> m_TextObject;
    int32_t m_LineCount = 0;
    int32_t m_FirstLine = 0;
    bool m_TextCut = false;
};
