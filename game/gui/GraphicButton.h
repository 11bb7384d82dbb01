#pragma once
// The textured button: its face is a picture (with the button's parent, in no registry) whose
// texture, texture offset and scale and colour follow the button's state. A disabled graphic
// button ignores the pointer, the presses and the left release.
#include "game/gui/ButtonBase.h"

#include <memory>

class Picture;

class GraphicButton : public ButtonBase
{
public:
    GraphicButton(const std::u16string& name, GUIBase* parent);
    ~GraphicButton() override;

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

    // Stores the state's texture and marks the look changed; whether the texture is available
    // (false for an empty name). States outside 0 to 4 are ignored (false).
    bool SetStateTexture(int32_t state, const std::string& fileName, const std::string& folder);
    void GetStateTexture(int32_t state, std::string& fileName, std::string& folder) const;
    std::string GetStateFileName(int32_t state) const;
    std::string GetStateFolder(int32_t state) const;
    // Take effect with the next change of state or visibility.
    void SetStateTextureOffset(int32_t state, float x, float y);
    void GetStateTextureOffset(int32_t state, float& x, float& y) const;
    void SetStateTextureScale(int32_t state, float x, float y);
    void GetStateTextureScale(int32_t state, float& x, float& y) const;

    Picture* GetFace() const { return m_Face.get(); }

private:
    enum Field
    {
        FileName,
        Folder,
        OffsetX,
        OffsetY,
        ScaleX,
        ScaleY,
        FieldCount
    };
    int32_t m_StateIds[FieldCount][5] = {};
    std::unique_ptr<Picture> m_Face;
};
