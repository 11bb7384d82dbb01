#pragma once
// One wide text drawn into a texture and shown on the screen as a 2D quad: the text is drawn
// with the GDI layer into a texture of the next powers of two of its pixel rectangle, its black
// background made transparent, and the quad shows only the text's part of the texture.
// Setters only store a change; Update applies them (a redraw only when the text, the font, the
// colour or the size changed), and waits while the object is hidden.
#include "engine/main/NiPointer.h"

#include <cstdint>
#include <string>

class GraphicObject2D;
class NiTexture;
namespace platform
{
class IDirect3DTexture9;
}

class TextObject2D
{
public:
    TextObject2D();
    virtual ~TextObject2D();
    TextObject2D(const TextObject2D&) = delete;
    TextObject2D& operator=(const TextObject2D&) = delete;

    // Applies the changes; false only without a screen object.
    virtual bool Update();
    // Draws the text again into a new texture; true for an empty text (nothing drawn), false
    // when no texture can be made.
    bool Redraw();
    // Frees the texture (the screen object shows none).
    void Release();

    void SetPosition(float x, float y);
    void SetSize(float width, float height);
    void SetVisible(bool visible);
    // The second value is the font's pixel height.
    void SetFontSize(uint16_t width, uint16_t height);
    void SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void SetAlignment(uint8_t alignment);
    void SetFont(const std::string& faceName, const std::string& fontFolder);
    void SetText(const std::u16string& text);

    void GetPosition(float& x, float& y) const;
    void GetSize(float& width, float& height) const;
    bool IsVisible() const { return m_Visible; }
    void GetFontSize(uint16_t& width, uint16_t& height) const;
    void GetColor(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const;
    uint8_t GetAlignment() const { return m_Alignment; }
    const std::string& GetFaceName() const { return m_FaceName; }
    const std::string& GetFontFolder() const { return m_FontFolder; }
    const std::u16string& GetText() const { return m_Text; }
    // "Cast\<folder>\<face>".
    std::string GetFontPath() const;

    GraphicObject2D* GetScreenObject() const { return m_ScreenObject; }
    // The texture drawn last (null when there is none), its size, the text's pixel rectangle and
    // the part of the texture it covers.
    platform::IDirect3DTexture9* GetD3DTexture() const { return m_D3DTexture; }
    uint16_t GetTextureWidth() const { return m_TextureSize[0]; }
    uint16_t GetTextureHeight() const { return m_TextureSize[1]; }
    uint16_t GetPixelWidth() const { return m_PixelSize[0]; }
    uint16_t GetPixelHeight() const { return m_PixelSize[1]; }
    float GetTextureExtentU() const { return m_TextureExtent[0]; }
    float GetTextureExtentV() const { return m_TextureExtent[1]; }

private:
    bool CreateTexture();

    GraphicObject2D* m_ScreenObject = nullptr;
    NiPointer<NiTexture> m_Texture;                      // owns the Direct3D texture
    platform::IDirect3DTexture9* m_D3DTexture = nullptr; // not counted
    std::string m_FaceName = "Comic Sans MS";
    std::string m_FontFolder = "Font";
    std::u16string m_Text;
    float m_Position[2] = {0.0f, 0.0f};
    float m_Size[2] = {1.0f, 1.0f};
    uint16_t m_TextureSize[2] = {0, 0};
    uint16_t m_PixelSize[2] = {0, 0};
    float m_TextureExtent[2] = {1.0f, 1.0f};
    uint16_t m_FontSize[2] = {15, 15};
    uint8_t m_Color[4] = {255, 255, 0, 255};
    uint8_t m_Alignment = 5;
    bool m_HasScreenObject = false;
    bool m_Visible = true;
    bool m_FontChanged = true;
    bool m_ColorChanged = true;
    bool m_PositionChanged = true;
    bool m_SizeChanged = true;
    bool m_TextChanged = true;
    bool m_VisibilityChanged = true;
};
