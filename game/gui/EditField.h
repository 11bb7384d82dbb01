#pragma once
// The multi-line text input: an edit box whose text is broken into lines by pixel width,
// character by character (the character that reaches the width starts the next line). It
// shows as many lines as its height holds, moves the caret between lines with Up and Down,
// places it on the clicked line and scrolls by whole lines to keep it in view.
#include "game/gui/EditBox.h"

class EditField : public EditBox
{
public:
    EditField(const std::u16string& name, GUIBase* parent);
    ~EditField() override;

    void OnKey() override;
    void OnClick() override;
    bool Update() override;

    // The index of the first character of line n; the text's length + 1 when it has fewer
    // lines.
    size_t LineStart(const std::u16string& text, int32_t n);
    // The visible lines of the text from the first line on, joined by "\n"; the line count of
    // the whole text.
    std::u16string BuildDisplayText(const std::u16string& text, int32_t& lineCount);
    void MoveToLine(int32_t n);
    void LineUp();
    void LineDown();
    void SetFirstLine(int32_t n);
    std::u16string DropHiddenLines(const std::u16string& text);
    // The caret's place from the caret index; scrolls one line when it left the view.
    void UpdateCaret();
    void ResetCursor() { ResetCaret(); }

    int16_t GetVisibleRows() const { return m_VisibleRows; }
    int16_t GetFirstLine() const { return m_FirstLine; }
    int16_t GetLineCount() const { return m_LineCount; }
    int16_t GetCaretRow() const { return m_CaretRow; }
    int16_t GetCaretColumn() const { return m_CaretColumn; }
    int16_t GetCaretX() const { return m_CaretX; }

protected:
    size_t ShownLength() override;

private:
    uint16_t FontHeight() const;

    int16_t m_CaretX = 0;
    int16_t m_CaretColumn = 0;
    int16_t m_CaretRow = 0;
    int16_t m_VisibleRows = 0;
    int16_t m_FirstLine = 0;
    int16_t m_LineCount = 0;
    // Scrolling updates run inside the update; this bounds how deep.
    int m_UpdateDepth = 0;
};
