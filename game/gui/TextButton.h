#pragma once
// A button drawn without textures: a solid background, an optional one-pixel bevelled border
// whose light and dark edges swap while the button is held down, and a centred text whose
// colour follows the state (normal, highlight, select, highlight, disabled). Its parts have the
// button's parent and are in no registry. A disabled text button ignores the pointer, the
// presses and the releases.
#include "game/gui/ButtonBase.h"
#include "game/gui/TextBase.h"

#include <memory>

class Picture;
class Text;

class TextButton : public ButtonBase, public TextBase
{
public:
    TextButton(const std::u16string& name, GUIBase* parent);
    ~TextButton() override;

    void BringToFront() override;
    void SendToBack() override;
    bool IsTransparentAt(uint16_t& x, uint16_t& y) override;
    bool GetTextureCoordinates(int16_t x, int16_t y, float& u, float& v) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnLeftPressed(int16_t x, int16_t y) override;
    void OnMiddlePressed(int16_t x, int16_t y) override;
    void OnRightPressed(int16_t x, int16_t y) override;
    void OnLeftReleased() override;
    bool Update() override;

    void SetUseBorder(bool use);
    bool GetUseBorder() const;
    void SetTextAlignment(uint8_t alignment);
    uint8_t GetTextAlignment() const;
    void SetTextFormatting(uint8_t formatting);
    uint8_t GetTextFormatting() const;
    int32_t GetLineCount() const;

    Text* GetTextPart() const { return m_Text.get(); }
    Picture* GetBackground() const { return m_Background.get(); }
    // 0 left, 1 right, 2 top, 3 bottom.
    Picture* GetBorder(int32_t edge) const { return m_Borders[edge].get(); }

private:
    std::unique_ptr<Picture> m_Background;
    std::unique_ptr<Picture> m_Borders[4];
    std::unique_ptr<Text> m_Text;
};
