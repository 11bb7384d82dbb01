#pragma once
// The focus system: the object the player has focused (selected or previewing) and the focus
// marker's texture ("mfree", "mselected", "mlocked" or a tool's base name).
// TODO: only the focused object's id, the focus area and the marker's texture name are kept,
// and the influence calls are counted; the marker's drawing, the influence borders and the
// shading of the free ground cells come with the game graphics system.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <string>

class GameObject;

class CFocusSystemImpl
{
public:
    CFocusSystemImpl() = default;
    virtual ~CFocusSystemImpl() = default;

    // Brought up and torn down by the graphic system. TODO: the marker's scene objects and the
    // influence-border tick handler come with the focus drawing; until then only the state.
    bool Initialize()
    {
        m_Initialized = true;
        return true;
    }
    void Terminate()
    {
        ResetFocus();
        m_Initialized = false;
    }
    bool IsInitialized() const { return m_Initialized; }

    // Makes the object the focused one when it is not already and sizes the focus area to its
    // DIMENSION x and y, each at least 75.
    void FocusObject(const std::shared_ptr<GameObject>& object, bool flag);
    // Forgets the focused object and clears the marker's texture.
    void ResetFocus();
    uint32_t GetFocusedObject() const { return m_Focused; }
    float GetFocusSizeX() const { return m_SizeX; }
    float GetFocusSizeY() const { return m_SizeY; }
    void SetFocusTexture(const std::string& name) { m_Texture = name; }
    const std::string& GetFocusTexture() const { return m_Texture; }

    // Influence display: shows the object's influence with the shade (0 clears it), and
    // recomputes its influence area when it is placed, moved or removed.
    void ShowInfluence(const std::shared_ptr<GameObject>& object, float shade);
    void UpdateInfluenceArea(const std::shared_ptr<GameObject>& object, bool removed);
    void HideInfluenceBorders() { m_BordersShown = false; }
    bool AreBordersShown() const { return m_BordersShown; }
    int32_t m_InfluenceUpdates = 0;

private:
    uint32_t m_Focused = 0;
    float m_SizeX = 0.0f;
    float m_SizeY = 0.0f;
    std::string m_Texture;
    bool m_BordersShown = false;
    bool m_Initialized = false;
};

TAMBER_DECLARE_SYSTEM(FOCUSSYSTEM, CFocusSystemImpl)
