#pragma once
// The abstract base of everything that stands in the scene graph: nodes, geometry, cameras,
// lights and texture effects. It adds to a named object a parent (plain back pointer, kept by
// the node operations), a local and a world transform, a world bound, a list of render
// properties, a collision object and a 16-bit flag word; it defines the update passes
// (full, selective and rigid), the downward passes that hand properties and dynamic effects
// to the leaves, and the culling test against a camera's frustum planes.
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiObjectNET.h"
#include "engine/main/NiTPointerList.h"
#include "engine/main/SpatialTransform.h"

#include <cstdint>

class DynamicEffectSet;
class NiCamera;
class NiCollisionObject;
class NiNode;
class NiProperty;
class NiRenderer;
class RenderPropertyState;

class NiAVObject : public NiObjectNET
{
    NiDeclareRTTI

        public :
        // Flag bits.
        static constexpr uint16_t APP_CULLED_MASK = 0x0001;
    static constexpr uint16_t SELECTIVE_UPDATE_MASK = 0x0002;
    static constexpr uint16_t SELECTIVE_XFORMS_MASK = 0x0004;
    static constexpr uint16_t SELECTIVE_PROP_CONTROLLER_MASK = 0x0008;
    static constexpr uint16_t SELECTIVE_RIGID_MASK = 0x0010;

    typedef NiTPointerList<NiPointer<NiProperty>> PropertyList;

    ~NiAVObject() override;

    // ---- passes (virtual, in slot order) -------------------------------------------------
    // Runs the controllers of the properties and of the object.
    virtual void UpdateControllers(float fTime);
    virtual void UpdateLocalBound();
    virtual void ApplyTransform(const Matrix33& kRotate, const NiPoint3& kTranslate,
                                bool bOnContents);
    // This object when its name equals the text byte for byte; null for a null name.
    virtual NiAVObject* GetObjectByName(const char* pcName);
    virtual void SetSelectiveUpdateFlags(bool& bSelectiveUpdate, bool bSelectiveUpdateTransforms,
                                         bool& bRigid);
    virtual void Update(float fTime, bool bUpdateControllers = true);
    virtual void UpdateSelected(float fTime);
    virtual void UpdateRigid(float fTime);
    virtual void UpdatePropertiesDownward(RenderPropertyState* pkState);
    virtual void UpdateEffectsDownward(DynamicEffectSet* pkEffects);
    // World transform from the parent's and the local one.
    virtual void UpdateWorldData();
    virtual void UpdateWorldBound();
    virtual void OnVisible(NiCamera& kCamera);
    // Hands the material property, when there is one, to the renderer's material purge.
    virtual void PurgeRendererData(NiRenderer* pkRenderer);

    // ---- passes (non-virtual) ------------------------------------------------------------
    // Update, then the bounds of every ancestor up to the root.
    void UpdateAndPropagate(float fTime, bool bUpdateControllers = true);
    void UpdateSelectedAndPropagate(float fTime);
    // Builds the state the ancestors give this object and pushes it down.
    void UpdateProperties();
    // The same for dynamic effects.
    void UpdateEffects();
    // The visibility test against the camera's frustum planes.
    void Cull(NiCamera& kCamera);

    // ---- properties ----------------------------------------------------------------------
    // Prepends the property (counted).
    void AddProperty(NiProperty* pkProperty);
    // The first non-null property of the type code in list order, or null.
    NiProperty* FindPropertyOfType(uint32_t uiType) const;
    // Removes the first such property and returns it, null when none.
    NiPointer<NiProperty> RemovePropertyOfType(uint32_t uiType);
    void RemoveAllProperties();
    const PropertyList& GetPropertyList() const { return m_kPropertyList; }
    // The state with this object's properties stored in it: the given state itself when the
    // list is empty, else the given state (bCopy false) or a copy of it (bCopy true) with each
    // non-null property in list order stored in its slot.
    NiPointer<RenderPropertyState> PushLocalProperties(RenderPropertyState* pkState, bool bCopy);

    // ---- collision object ----------------------------------------------------------------
    NiCollisionObject* GetCollisionObject() const;
    // Stores it (counted) and makes it point back here.
    void SetCollisionObject(NiCollisionObject* pkCollisionObject);

    // ---- transforms and bound ------------------------------------------------------------
    const NiPoint3& GetTranslate() const { return m_kLocal.m_Translate; }
    void SetTranslate(const NiPoint3& kTranslate) { m_kLocal.m_Translate = kTranslate; }
    const Matrix33& GetRotate() const { return m_kLocal.m_Rotate; }
    void SetRotate(const Matrix33& kRotate) { m_kLocal.m_Rotate = kRotate; }
    float GetScale() const { return m_kLocal.m_fScale; }
    void SetScale(float fScale) { m_kLocal.m_fScale = fScale; }
    const SpatialTransform& GetLocalTransform() const { return m_kLocal; }
    void SetLocalTransform(const SpatialTransform& kTransform) { m_kLocal = kTransform; }

    const NiPoint3& GetWorldTranslate() const { return m_kWorld.m_Translate; }
    void SetWorldTranslate(const NiPoint3& kTranslate) { m_kWorld.m_Translate = kTranslate; }
    const Matrix33& GetWorldRotate() const { return m_kWorld.m_Rotate; }
    void SetWorldRotate(const Matrix33& kRotate) { m_kWorld.m_Rotate = kRotate; }
    float GetWorldScale() const { return m_kWorld.m_fScale; }
    void SetWorldScale(float fScale) { m_kWorld.m_fScale = fScale; }
    const SpatialTransform& GetWorldTransform() const { return m_kWorld; }
    void SetWorldTransform(const SpatialTransform& kTransform) { m_kWorld = kTransform; }

    const BoundingSphere& GetWorldBound() const { return m_kWorldBound; }
    void SetWorldBound(const BoundingSphere& kBound) { m_kWorldBound = kBound; }

    NiNode* GetParent() const { return m_pkParent; }
    // Kept by the node operations; other callers leave it alone.
    void SetParent(NiNode* pkParent) { m_pkParent = pkParent; }

    // ---- flags ---------------------------------------------------------------------------
    uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(uint16_t usFlags) { m_usFlags = usFlags; }
    void SetAppCulled(bool bOn) { SetFlagBit(APP_CULLED_MASK, bOn); }
    bool GetAppCulled() const { return (m_usFlags & APP_CULLED_MASK) != 0; }
    void SetSelectiveUpdate(bool bOn) { SetFlagBit(SELECTIVE_UPDATE_MASK, bOn); }
    bool GetSelectiveUpdate() const { return (m_usFlags & SELECTIVE_UPDATE_MASK) != 0; }
    void SetSelectiveUpdateTransforms(bool bOn) { SetFlagBit(SELECTIVE_XFORMS_MASK, bOn); }
    bool GetSelectiveUpdateTransforms() const { return (m_usFlags & SELECTIVE_XFORMS_MASK) != 0; }
    void SetSelectiveUpdatePropertyControllers(bool bOn)
    {
        SetFlagBit(SELECTIVE_PROP_CONTROLLER_MASK, bOn);
    }
    bool GetSelectiveUpdatePropertyControllers() const
    {
        return (m_usFlags & SELECTIVE_PROP_CONTROLLER_MASK) != 0;
    }
    void SetSelectiveUpdateRigid(bool bOn) { SetFlagBit(SELECTIVE_RIGID_MASK, bOn); }
    bool GetSelectiveUpdateRigid() const { return (m_usFlags & SELECTIVE_RIGID_MASK) != 0; }

    // ---- streaming, cloning, equality, viewer --------------------------------------------
    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
    void ProcessClone(CloningProcess& kCloning) override;

protected:
    NiAVObject();
    void CopyMembers(NiAVObject* pkDest, CloningProcess& kCloning);

    // The controllers of the object, and before them those of its properties when asked.
    void RunControllers(float fTime, bool bProperties);
    // Whether a controller of the object's own chain animates its transform.
    bool HasTransformController() const;
    // Whether a non-null property of the list has a controller chain.
    bool HasPropertyControllers() const;

    void SetFlagBit(uint16_t usMask, bool bOn)
    {
        m_usFlags = static_cast<uint16_t>(bOn ? (m_usFlags | usMask) : (m_usFlags & ~usMask));
    }

    uint16_t m_usFlags = SELECTIVE_RIGID_MASK;
    NiNode* m_pkParent = nullptr;
    BoundingSphere m_kWorldBound;
    SpatialTransform m_kLocal;
    SpatialTransform m_kWorld;
    PropertyList m_kPropertyList;
    NiPointer<NiCollisionObject> m_spCollisionObject;
    // Set by the create function of the old class name "NiCollisionSwitch" (an NiNode) for the
    // conversion of old flags while the object is read.
    bool m_bReadAsCollisionSwitch = false;
};

typedef NiPointer<NiAVObject> NiAVObjectPtr;
