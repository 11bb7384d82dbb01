#pragma once
// A textured 2D screen quad: relative position and size (fractions of the screen), a colour
// that tints it ((0, 0, 0, 0) hides it), alpha blending, a texture with the part of it shown
// (texture offset and scale), rotation and visibility. Textures come by file name and folder
// from the graphic data table, or are handed over directly. The screen's drawing list is kept
// in drawing order (the last entry is drawn on top); AddToScreen puts a visible quad on top.
// Changes are applied by Update.
// TODO: the stand-in keeps the state the GUI sets and the drawing list's order; the quad's
// geometry, its texturing property with the filter mode and its drawing come with the game
// graphics' 2D screen objects.
#include "engine/main/NiPointer.h"

#include <cstdint>
#include <string>
#include <vector>

class NiTexture;

class GraphicObject2D
{
public:
    // Where textures named by file name and folder come from: the graphic data table unless
    // another source is installed.
    class TextureSource
    {
    public:
        virtual ~TextureSource() = default;
        // The loaded texture, or null when it cannot be provided.
        virtual NiTexture* Acquire(const std::string& fileName, const std::string& folder) = 0;
        // Loads the texture when needed (the table keeps it); whether it is available.
        virtual bool Ensure(const std::string& fileName, const std::string& folder) = 0;
        // Gives up one use of a texture Acquire provided.
        virtual void Release(const std::string& fileName, const std::string& folder) = 0;
    };
    // Null: the graphic data table.
    static void SetTextureSource(TextureSource* source);
    // Whether the texture source can provide the texture (loading it when needed).
    static bool EnsureTexture(const std::string& fileName, const std::string& folder);

    GraphicObject2D();
    virtual ~GraphicObject2D();
    GraphicObject2D(const GraphicObject2D&) = delete;
    GraphicObject2D& operator=(const GraphicObject2D&) = delete;

    // Hidden: takes the quad off the drawing list (once after being shown). Shown: puts it on
    // the list the first time after being shown. True.
    virtual bool Update();

    // Puts a visible quad on top of the drawing list (moving it when it is there already).
    void AddToScreen();
    // Removal from the drawing list is not offered by the screen: nothing happens.
    void RemoveFromScreen();
    // The quads on the screen, in drawing order.
    static const std::vector<const GraphicObject2D*>& GetScreenList();

    // True at once when both names are the ones held; otherwise releases the texture, and
    // takes the new one with its size. False (holding none) when it cannot be provided.
    bool LoadTexture(const std::string& fileName, const std::string& folder);
    // Frees the texture; size 0, names empty.
    void ReleaseTexture();
    const std::string& GetTextureFileName() const { return m_FileName; }
    const std::string& GetTextureFolder() const { return m_Folder; }
    void GetTextureSize(uint16_t& width, uint16_t& height) const;

    // Shows a texture not named by file (a render target, a drawn text) instead; null or the
    // same texture changes nothing. True.
    bool SetTexture(NiTexture* texture);

    // The point (screen pixels) as fractions of the drawn rectangle; false outside.
    bool GetTextureCoordinates(int16_t x, int16_t y, float& u, float& v) const;
    // Outside the drawn rectangle, or on a texel with alpha 0: true. Inside: false, also
    // without a texture or when its pixels cannot be read.
    bool IsTransparentAt(uint16_t& x, uint16_t& y) const;

    void SetAlphaBlending(bool on) { m_AlphaBlending = on; }
    void SetColor(float r, float g, float b, float a);
    void SetRelativePosition(float x, float y);
    void SetRelativeSize(float width, float height);
    void SetScreenPosition(float x, float y) { SetRelativePosition(x, y); }
    void SetScreenSize(float width, float height) { SetRelativeSize(width, height); }
    void SetTextureScale(float u, float v);
    void SetTextureOffset(float u, float v);
    void SetFiltered(bool filtered) { m_Filtered = filtered; }
    // Degrees; kept in radians.
    void SetRotation(float degrees);
    void SetRotationCenter(float x, float y);
    void SetVisible(bool visible) { m_Visible = visible; }
    // Drops the texture a texture source provided or that was handed over (TextObject2D).
    void ClearTexture();

    bool GetAlphaBlending() const { return m_AlphaBlending; }
    const float* GetColor() const { return m_Color; }
    const float* GetRelativePosition() const { return m_Position; }
    const float* GetRelativeSize() const { return m_Size; }
    NiTexture* GetTexture() const;
    const float* GetTextureScale() const { return m_TextureScale; }
    const float* GetTextureOffset() const { return m_TextureOffset; }
    bool IsFiltered() const { return m_Filtered; }
    float GetRotation() const { return m_Rotation; }
    const float* GetRotationCenter() const { return m_RotationCenter; }
    bool IsVisible() const { return m_Visible; }
    uint32_t GetUpdateCount() const { return m_UpdateCount; }
    bool IsOnScreen() const;

private:
    void GetScreenRectangle(float& x, float& y, float& width, float& height) const;

    NiPointer<NiTexture> m_Texture;
    std::string m_FileName;
    std::string m_Folder;
    uint16_t m_TextureSize[2] = {0, 0};
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_Position[2] = {0.0f, 0.0f};
    float m_Size[2] = {0.0f, 0.0f};
    float m_TextureScale[2] = {1.0f, 1.0f};
    float m_TextureOffset[2] = {0.0f, 0.0f};
    float m_Rotation = 0.0f;
    float m_RotationCenter[2] = {0.0f, 0.0f};
    bool m_AlphaBlending = false;
    bool m_Filtered = false;
    bool m_Visible = true;
    bool m_Shown = false;
    uint32_t m_UpdateCount = 0;
};
