#pragma once
// Animates one component of the texture transform of one map of a texturing property: the
// map is a standard map or a shader map by index, the operation chooses translate U or V,
// rotate, scale U or V. A map without a transform gets one (identity around the centre
// (0.5, 0.5)) at the first written value. The map is looked up by index whenever it is needed,
// so a property that replaces its maps never leaves the controller with a stale map.
#include "engine/animation/NiFloatInterpController.h"
#include "engine/main/NiTexturingProperty.h"

#include <string>

class NiTextureTransformController : public NiFloatInterpController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    enum Operation : uint32_t
    {
        TT_TRANSLATE_U = 0,
        TT_TRANSLATE_V = 1,
        TT_ROTATE = 2,
        TT_SCALE_U = 3,
        TT_SCALE_V = 4,
    };

    NiTextureTransformController();
    // Binds the map of the property (which becomes the target) when the property owns it.
    NiTextureTransformController(NiTexturingProperty* pkTarget, NiTexturingProperty::Map* pkMap,
                                 Operation eOperation);
    ~NiTextureTransformController() override;

    void Update(float fTime) override;
    void SetTarget(NiObjectNET* pkTarget) override;
    bool IsCompatibleTarget(NiObjectNET* pkTarget) const override;
    // The animated component; 0 when there is no map or the map has no transform.
    void GetTargetFloatValue(float& rfValue) override;
    // "<shader flag>-<map index>-TT_..." ; null for an operation above TT_SCALE_V.
    const char* GetControllerID() override;

    // Null clears the binding (true). Otherwise the map is searched among the target's
    // standard maps, then its shader maps; a given property becomes the target when the
    // controller has none. False, with the binding unchanged, when the target does not own it.
    bool SetAffectedMap(NiTexturingProperty::Map* pkMap, NiTexturingProperty* pkProperty = nullptr);
    // The bound map of the target; null when the index is not one of its maps.
    NiTexturingProperty::Map* GetAffectedMap() const;
    bool GetShaderMap() const { return m_bShaderMap; }
    uint32_t GetMapIndex() const { return m_uiMapIndex; }
    Operation GetOperation() const { return m_eOperation; }
    void SetOperation(Operation eOperation);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    bool m_bShaderMap = false;
    uint32_t m_uiMapIndex = 0;
    Operation m_eOperation = TT_TRANSLATE_U;
    std::string m_kControllerID; // made on first request, empty until then
};

typedef NiPointer<NiTextureTransformController> NiTextureTransformControllerPtr;
