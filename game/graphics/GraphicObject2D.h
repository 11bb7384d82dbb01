#pragma once
// A textured, coloured, optionally rotated rectangle drawn over the 3D scene: one screen
// polygon with four vertices (0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right),
// registered with the GUI graphics system while visible. Position and size are fractions of
// the screen measured from its top-left corner (the polygon itself runs from 0 to 1 with y
// up). The colour tints the image through the vertex colours; components above 1 brighten it
// additively through a 1 x 1 glow map. The texture comes from the graphic-resource table by
// name and group (loaded once per name) or is handed over directly. Hit tests answer whether
// a screen point lies on the rectangle, and whether the texel under it is transparent.
// Main thread only; changes to texture coordinates and wireframe are applied by Update.
#include "engine/main/NiPointer.h"

#include <cstdint>
#include <string>
#include <vector>

class NiAlphaProperty;
class NiPixelData;
class NiScreenPolygon;
class NiSourceTexture;
class NiTexture;
class NiTexturingProperty;
class NiVertexColorProperty;
class NiWireframeProperty;

class GraphicObject2D
{
public:
    // Where textures named by name and group come from: the graphic-resource table unless
    // another source is installed.
    class TextureSource
    {
    public:
        virtual ~TextureSource() = default;
        // Loads (counting one use) and returns the texture, or null when it cannot be provided.
        virtual NiTexture* Acquire(const std::string& fileName, const std::string& folder) = 0;
        // Loads the texture when needed (the table keeps it); whether it is available.
        virtual bool Ensure(const std::string& fileName, const std::string& folder) = 0;
        // Gives up one use of a texture Acquire provided.
        virtual void Release(const std::string& fileName, const std::string& folder) = 0;
    };
    // Null: the graphic-resource table.
    static void SetTextureSource(TextureSource* source);
    // Whether the texture source can provide the texture (loading it when needed).
    static bool EnsureTexture(const std::string& fileName, const std::string& folder);

    // Sets the defaults and builds the polygon.
    GraphicObject2D();
    virtual ~GraphicObject2D();
    GraphicObject2D(const GraphicObject2D&) = delete;
    GraphicObject2D& operator=(const GraphicObject2D&) = delete;

    // Hidden: leaves the GUI graphics system. Visible: rewrites dirty texture coordinates,
    // applies the wireframe flag and enters the GUI graphics system the first time.
    virtual bool Update();

    // Builds the polygon with its vertex-colour and alpha properties (after Release); false
    // when the polygon cannot be made.
    bool Build();
    // Drops the texture, leaves the GUI graphics system and releases the polygon and its
    // properties.
    void Release();

    void SetVisible(bool visible) { m_Visible = visible; }
    void SetPosition(float x, float y);
    void SetSize(float width, float height);
    // Components above 1 become the glow; the vertex colour takes at most 1.
    void SetColor(float r, float g, float b, float a);
    void SetTextureOffset(float u, float v);
    void SetTextureScale(float u, float v);
    // Degrees; kept in radians. The image turns about the pivot inside the rectangle.
    void SetRotation(float degrees);
    // In texture coordinates.
    void SetRotationPivot(float u, float v);
    // Bilinear filtering when set, nearest texel otherwise.
    void SetFilter(bool filter);
    void SetWireframe(bool wireframe);
    void SetAlphaTest(bool alphaTest);

    // Shows a texture handed over directly (a render target, a drawn text); null or the
    // texture shown changes nothing. True.
    bool SetTexture(NiTexture* texture);
    // Shows a texture of the resource table; true at once for the pair shown. False (showing
    // no texture, the names kept) when it cannot be loaded.
    bool SetTextureFile(const std::string& name, const std::string& group);
    // Drops the texture and its use of the table; size 0, names empty.
    void UnloadTexture();

    // The rectangle's point (screen pixels) as fractions of its width and height; false
    // outside (the right and bottom edges are outside).
    bool HitTest(int32_t x, int32_t y, float& u, float& v) const;
    // Outside the rectangle, or on an existing texel whose alpha bits are 0: true. Textures
    // handed over, images without alpha and pixel formats that cannot be converted are
    // opaque.
    bool IsTransparentAt(uint16_t& x, uint16_t& y);
    // When visible: moves the polygon behind all others of the GUI graphics system, so that it
    // is drawn last.
    void BringToFront();
    // When visible: hands the polygon to the GUI graphics system's counterpart, which does
    // nothing.
    void RemoveFromScreen();

    std::string GetTextureName() const { return m_Name; }
    std::string GetTextureGroup() const { return m_Group; }
    void GetTextureSize(uint16_t& width, uint16_t& height) const;
    const float* GetPosition() const { return m_Position; }
    const float* GetSize() const { return m_Size; }
    const float* GetColor() const { return m_Color; }
    float GetRed() const { return m_Color[0]; }
    float GetGreen() const { return m_Color[1]; }
    float GetBlue() const { return m_Color[2]; }
    float GetAlpha() const { return m_Color[3]; }
    // Radians (GetRotationDegrees: degrees).
    float GetRotation() const { return m_Rotation; }
    float GetRotationDegrees() const { return m_Rotation * 57.295776f; }
    const float* GetRotationPivot() const { return m_Pivot; }
    const float* GetTextureOffset() const { return m_TextureOffset; }
    const float* GetTextureScale() const { return m_TextureScale; }
    bool GetFilter() const { return m_Filter; }
    bool GetWireframe() const { return m_Wireframe; }
    bool GetAlphaTest() const { return m_AlphaTest; }
    bool IsVisible() const { return m_Visible; }
    bool IsOnScreen() const { return m_OnScreen; }
    NiTexture* GetTexture() const;
    NiScreenPolygon* GetPolygon() const;
    NiTexturingProperty* GetTexturingProperty() const;
    NiSourceTexture* GetGlowTexture() const;
    uint32_t GetUpdateCount() const { return m_UpdateCount; }

    // The objects whose polygons the GUI graphics system holds, in drawing order (built from
    // the system's slots at each call; valid until the next call).
    static const std::vector<const GraphicObject2D*>& GetScreenList();
    // How many polygons have been looked up among the objects' polygons so far (one per used
    // slot at each GetScreenList).
    static uint64_t GetOwnerLookups();

    // Names used by the GUI toolkit.
    bool LoadTexture(const std::string& fileName, const std::string& folder)
    {
        return SetTextureFile(fileName, folder);
    }
    void ReleaseTexture() { UnloadTexture(); }
    void ClearTexture() { UnloadTexture(); }
    const std::string& GetTextureFileName() const { return m_Name; }
    const std::string& GetTextureFolder() const { return m_Group; }
    bool GetTextureCoordinates(int16_t x, int16_t y, float& u, float& v) const
    {
        return HitTest(x, y, u, v);
    }
    void AddToScreen() { BringToFront(); }
    void SetRelativePosition(float x, float y) { SetPosition(x, y); }
    void SetRelativeSize(float width, float height) { SetSize(width, height); }
    void SetScreenPosition(float x, float y) { SetPosition(x, y); }
    void SetScreenSize(float width, float height) { SetSize(width, height); }
    void SetRotationCenter(float u, float v) { SetRotationPivot(u, v); }
    void SetFiltered(bool filter) { SetFilter(filter); }
    // Blending is always on; the flag is kept for the toolkit's text objects.
    void SetAlphaBlending(bool on) { m_AlphaBlending = on; }
    bool GetAlphaBlending() const { return m_AlphaBlending; }
    const float* GetRelativePosition() const { return m_Position; }
    const float* GetRelativeSize() const { return m_Size; }
    const float* GetRotationCenter() const { return m_Pivot; }
    bool IsFiltered() const { return m_Filter; }

    // Whether the graphic-resource table has an entry for the pair.
    static bool TextureExists(const std::string& name, const std::string& group);

private:
    void WriteVertices();
    void WriteTextureCoordinates();
    void ApplyColor();
    void ApplyAlphaState();
    void AttachTexture(NiTexture* texture);
    // The pixels of the held named texture in the standard RGBA format, or null (opaque).
    const NiPixelData* TransparencyPixels();

    std::string m_Name;
    std::string m_Group;
    NiPointer<NiScreenPolygon> m_spPolygon;
    NiPointer<NiTexturingProperty> m_spTexturing;
    NiPointer<NiVertexColorProperty> m_spVertexColor;
    NiPointer<NiAlphaProperty> m_spAlpha;
    NiPointer<NiWireframeProperty> m_spWireframe;
    bool m_NamedTexture = false; // the texture came from the table (SetTextureFile)
    NiPointer<NiPixelData> m_spConverted;
    NiPointer<NiTexture> m_spTexture;
    NiPointer<NiSourceTexture> m_spGlowTexture;
    float m_Position[2] = {0.0f, 0.0f};
    float m_Size[2] = {1.0f, 1.0f};
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_Rotation = 0.0f;
    float m_Pivot[2] = {0.5f, 0.5f};
    float m_TextureOffset[2] = {0.0f, 0.0f};
    float m_TextureScale[2] = {1.0f, 1.0f};
    uint16_t m_TextureWidth = 0;
    uint16_t m_TextureHeight = 0;
    bool m_Visible = true;
    bool m_OnScreen = false;
    bool m_TextureCoordinatesDirty = true;
    bool m_Filter = false;
    bool m_Wireframe = false;
    bool m_WireframeDirty = true;
    bool m_AlphaTest = false;
    bool m_AlphaBlending = false;
    uint32_t m_UpdateCount = 0;
};
