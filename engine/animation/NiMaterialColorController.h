#pragma once
// Animates one colour of a material: bits 0-2 of the selector word choose ambient (0), diffuse
// (1), specular (2) or emissive (3); 4 to 7 choose none. Written colours are clamped to [0, 1].
#include "engine/animation/NiPoint3InterpController.h"

class NiMaterialColorController : public NiPoint3InterpController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    enum Field : uint16_t
    {
        AMB = 0,
        DIFF = 1,
        SPEC = 2,
        SELF_ILLUM = 3,
    };
    static constexpr uint16_t FIELD_MASK = 0x0007;

    NiMaterialColorController();
    ~NiMaterialColorController() override;

    void Update(float fTime) override;
    bool IsCompatibleTarget(NiObjectNET* pkTarget) const override;
    // (0, 0, 0) for the selectors that choose no colour.
    void GetTargetPoint3Value(NiPoint3& rkValue) override;
    // "AMB", "DIFF", "SPEC", "SELF_ILLUM"; null for the selectors that choose no colour.
    const char* GetControllerID() override;

    uint16_t GetColorField() const { return m_usFlags & FIELD_MASK; }
    // Writes bits 0-2 and keeps the rest.
    void SetColorField(uint16_t usField);
    uint16_t GetFlagWord() const { return m_usFlags; }
    void SetFlagWord(uint16_t usFlags, uint16_t usMask, uint16_t usShift);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    uint16_t m_usFlags = AMB;
};

typedef NiPointer<NiMaterialColorController> NiMaterialColorControllerPtr;
