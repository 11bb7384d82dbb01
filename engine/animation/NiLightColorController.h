#pragma once
// Animates the colour of a light: with the ambient bit (bit 0 of the light flags) the ambient
// colour, black diffuse and specular; without it the diffuse and specular colours, black
// ambient. Written colours are clamped to [0, 1].
#include "engine/animation/NiPoint3InterpController.h"

class NiLightColorController : public NiPoint3InterpController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    static constexpr uint16_t AMBIENT_MASK = 0x0001;

    NiLightColorController();
    ~NiLightColorController() override;

    void Update(float fTime) override;
    bool IsCompatibleTarget(NiObjectNET* pkTarget) const override;
    // The ambient colour with the ambient bit, else the diffuse colour; (0, 0, 0) without a
    // light.
    void GetTargetPoint3Value(NiPoint3& rkValue) override;
    // "Ambient" or "Diffuse".
    const char* GetControllerID() override;

    bool GetAmbient() const { return (m_usFlags & AMBIENT_MASK) != 0; }
    void SetAmbient(bool bAmbient);
    uint16_t GetFlagWord() const { return m_usFlags; }
    void SetFlagWord(uint16_t usFlags, uint16_t usMask, uint16_t usShift);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    uint16_t m_usFlags = 0;
};

typedef NiPointer<NiLightColorController> NiLightColorControllerPtr;
