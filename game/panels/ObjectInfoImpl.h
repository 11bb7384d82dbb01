#pragma once
// The object-information panel.
// TODO: only the drag tools' price factor is kept: the panel itself (its widgets, the shown
// object, the price text it multiplies by the factor and its refresh) comes with the in-game
// panels. Init loads the layout "objectinfo.txt" and Exit removes it.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

#include <cstdint>

class ObjectInfoImpl : public GUIScreen
{
public:
    ObjectInfoImpl();
    ~ObjectInfoImpl() override;
    bool Init() { return LoadLayout(); }
    ObjectInfoImpl(const ObjectInfoImpl&) = delete;
    ObjectInfoImpl& operator=(const ObjectInfoImpl&) = delete;

    // The factor by which the panel multiplies the build object's price (a fence stretch's
    // length in hundreds of units).
    void SetPriceFactor(float factor) { m_PriceFactor = factor; }
    float GetPriceFactor() const { return m_PriceFactor; }
    // The id of the game object the panel shows; 0 while none.
    uint32_t GetObject() const { return m_Object; }

private:
    float m_PriceFactor = 1.0f;
    uint32_t m_Object = 0;

    // The options' switch of the object's rendered picture; kept until the panel reads it.
public:
    void SetObjectRenderTexture(bool on) { m_ObjectRenderTexture = on; }
    bool HasObjectRenderTexture() const { return m_ObjectRenderTexture; }

private:
    bool m_ObjectRenderTexture = true;
};

TAMBER_DECLARE_SYSTEM(OBJECTINFO, ObjectInfoImpl)
