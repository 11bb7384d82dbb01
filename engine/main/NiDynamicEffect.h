#pragma once
// The abstract base of the scene objects that change how other objects are drawn: lights and
// texture effects. An effect is attached to nodes (its affected nodes, kept in step with the
// nodes' effect lists); the effect pass hands it to every geometry object below those nodes
// except below the nodes it lists as unaffected.
#include "engine/main/NiAVObject.h"

#include <cstdint>

class NiNode;

class NiDynamicEffect : public NiAVObject
{
    NiDeclareRTTI

        public : enum EffectType : uint32_t {
            AMBIENT_LIGHT = 0,
            DIR_LIGHT = 1,
            POINT_LIGHT = 2,
            SPOT_LIGHT = 3,
            TEXTURE_EFFECT = 4,
            MAX_LIGHT_TYPE = SPOT_LIGHT
        };

    typedef NiTPointerList<NiNode*> NodeList;

    // Detaches the effect from every node that still lists it.
    ~NiDynamicEffect() override;

    virtual uint32_t GetEffectType() const = 0;
    bool IsLight() const { return GetEffectType() <= MAX_LIGHT_TYPE; }

    // ---- nodes ---------------------------------------------------------------------------
    // Prepends the node unless listed and has the node attach this effect.
    void AttachAffectedNode(NiNode* pkNode);
    void DetachAffectedNode(NiNode* pkNode);
    void DetachAllAffectedNodes();
    const NodeList& GetAffectedNodeList() const { return m_kAffectedNodes; }

    void AttachUnaffectedNode(NiNode* pkNode);
    void DetachUnaffectedNode(NiNode* pkNode);
    bool IsUnaffectedNode(const NiNode* pkNode) const;
    const NodeList& GetUnaffectedNodeList() const { return m_kUnaffectedNodes; }

    // ---- state ---------------------------------------------------------------------------
    // Stored and copied only: the effect passes do not consult it.
    void SetSwitch(bool bOn) { m_bOn = bOn; }
    bool GetSwitch() const { return m_bOn; }
    // A process-wide number, new at each construction; it orders the effects of a set.
    int32_t GetIndex() const { return m_iIndex; }
    void SetIndex(int32_t iIndex) { m_iIndex = iIndex; }
    uint32_t GetSpareWord() const { return m_uiSpare; }
    void SetSpareWord(uint32_t uiSpare) { m_uiSpare = uiSpare; }
    // Raised by the world updates of lights and texture effects.
    uint32_t GetRevisionID() const { return m_uiRevision; }
    void IncRevisionID() { ++m_uiRevision; }

    // ---- streaming, cloning, equality, viewer --------------------------------------------
    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiDynamicEffect();
    void CopyMembers(NiDynamicEffect* pkDest, CloningProcess& kCloning);

private:
    bool m_bOn = true;
    int32_t m_iIndex;
    uint32_t m_uiSpare = 0;
    uint32_t m_uiRevision = 1;
    NodeList m_kAffectedNodes;
    NodeList m_kUnaffectedNodes;
};

typedef NiPointer<NiDynamicEffect> NiDynamicEffectPtr;
