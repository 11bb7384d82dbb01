#pragma once
// Particle data whose particles each carry a mesh: child i of the mesh node is the mesh of
// particle i.
#include "engine/main/NiParticlesData.h"

class NiAVObject;
class NiNode;

class NiParticleMeshesData : public NiParticlesData
{
    NiDeclareRTTI NiDeclareStream

        public : NiParticleMeshesData();
    NiParticleMeshesData(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                         NiColorA* pkColor, Quaternion* pkRotations);
    ~NiParticleMeshesData() override;

    NiNode* GetContainerNode() const;
    // Child usIndex of the mesh node; the child it replaces is released.
    void SetMesh(uint16_t usIndex, NiAVObject* pkMesh);
    NiAVObject* GetMesh(uint16_t usIndex) const;
    bool GetMeshesChanged() const { return m_bMeshesChanged; }
    void SetMeshesChanged(bool bOn) { m_bMeshesChanged = bOn; }

    void SetActiveVertexCount(uint16_t usActive) override;
    void RemoveParticle(uint16_t usIndex) override;
    // Each active particle's mesh takes its position, rotation and |radius x size| as scale.
    void UpdateMeshTransforms();

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
    // A mesh node that holds (somewhere below it) the particles whose data this is would keep
    // them alive for ever: the load is refused.
    void PostLinkObject(NifStream& kStream) override;

private:
    NiPointer<NiNode> m_spMeshNode;
    bool m_bMeshesChanged = false;
};

typedef NiPointer<NiParticleMeshesData> NiParticleMeshesDataPtr;
