#pragma once
// A textured 2D screen quad: relative position and size (fractions of the screen), a colour
// that tints it ((0, 0, 0, 0) hides it), alpha blending, a texture with the part of it shown
// (texture coordinates 0 to the scale) and visibility. Changes are applied by Update.
// TODO: only the state the text objects set so far. The quad's geometry, its place in the GUI
// graphic system's screen list and its drawing come with the game graphics' 2D screen objects.
#include "engine/main/NiPointer.h"

#include <cstdint>

class NiTexture;

class GraphicObject2D
{
public:
    GraphicObject2D();
    virtual ~GraphicObject2D();
    GraphicObject2D(const GraphicObject2D&) = delete;
    GraphicObject2D& operator=(const GraphicObject2D&) = delete;

    // Applies the changes made since the last update.
    virtual bool Update();

    void SetAlphaBlending(bool on) { m_AlphaBlending = on; }
    void SetColor(float r, float g, float b, float a);
    void SetRelativePosition(float x, float y);
    void SetRelativeSize(float width, float height);
    // The quad takes the texture's width and height as its size in texels.
    void SetTexture(NiTexture* texture);
    void SetTextureScale(float u, float v);
    void SetVisible(bool visible) { m_Visible = visible; }

    bool GetAlphaBlending() const { return m_AlphaBlending; }
    const float* GetColor() const { return m_Color; }
    const float* GetRelativePosition() const { return m_Position; }
    const float* GetRelativeSize() const { return m_Size; }
    NiTexture* GetTexture() const;
    const float* GetTextureScale() const { return m_TextureScale; }
    bool IsVisible() const { return m_Visible; }
    uint32_t GetUpdateCount() const { return m_UpdateCount; }

private:
    NiPointer<NiTexture> m_Texture;
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_Position[2] = {0.0f, 0.0f};
    float m_Size[2] = {0.0f, 0.0f};
    float m_TextureScale[2] = {1.0f, 1.0f};
    bool m_AlphaBlending = false;
    bool m_Visible = true;
    uint32_t m_UpdateCount = 0;
};
