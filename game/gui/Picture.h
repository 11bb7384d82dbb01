#pragma once
// A textured or plain-coloured rectangle, drawn by one 2D screen object. Its update hands the
// screen object the texture, texture offset and scale, colour, position and size; a picture
// that is not visible releases its texture and loads it again when it shows.
#include "game/gui/GUIBase.h"

#include <memory>

class GraphicObject2D;
class NiTexture;

class Picture : public GUIBase
{
public:
    Picture(const std::u16string& name, GUIBase* parent);
    ~Picture() override;

    // In front of its parent layer's pictures and on top of the screen (when visible).
    void BringToFront() override;
    void SendToBack() override;
    // Outside the drawn rectangle or on a fully transparent texel; false without a screen
    // object.
    bool IsTransparentAt(uint16_t& x, uint16_t& y) override;
    bool GetTextureCoordinates(int16_t x, int16_t y, float& u, float& v) override;
    bool Update() override;

    // False (nothing changes) when the graphic data cannot provide the texture; otherwise the
    // names are stored and the texture reaches the screen object in the next update.
    bool SetTextureFile(const std::string& fileName, const std::string& folder);
    const std::string& GetTextureFileName() const;
    const std::string& GetTextureFolder() const;
    void SetTextureOffset(float x, float y);
    void GetTextureOffset(float& x, float& y) const;
    void SetTextureScale(float x, float y);
    void GetTextureScale(float& x, float& y) const;
    // Shows this texture (not owned) instead of the texture file; null goes back to the file.
    void SetLinkedWidget(NiTexture* texture);
    NiTexture* GetLinkedTexture() const { return m_LinkedTexture; }
    void SetRotation(float degrees);
    float GetRotation() const { return m_Rotation; }
    void SetRotationCenter(float x, float y);
    void GetRotationCenter(float& x, float& y) const;

    GraphicObject2D* GetGraphicObject() const { return m_GraphicObject.get(); }

private:
    std::unique_ptr<GraphicObject2D> m_GraphicObject;
    NiTexture* m_LinkedTexture = nullptr;
    float m_Rotation = 0.0f;
    // The screen object's own centre until a caller sets one.
    float m_RotationCenter[2] = {0.5f, 0.5f};
    bool m_TextureChanged = false;
    bool m_TransformChanged = false;
};
