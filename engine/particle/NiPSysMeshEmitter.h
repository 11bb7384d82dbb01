#pragma once
// An emitter that starts particles on the vertices, edges or faces of geometry, with the
// velocity along the surface normal, in a random direction or along a fixed axis.
#include "engine/main/NiPoint3.h"
#include "engine/main/NiTArray.h"
#include "engine/particle/NiPSysEmitter.h"

class NiGeometry;
class NiSkinPartition;

class NiPSysMeshEmitter : public NiPSysEmitter
{
    NiDeclareRTTI NiDeclareStream

        public : enum InitVelocityType : uint32_t {
            NI_VELOCITY_USE_NORMALS = 0,
            NI_VELOCITY_USE_RANDOM = 1,
            NI_VELOCITY_USE_DIRECTION = 2,
        };
    enum EmissionType : uint32_t
    {
        NI_EMIT_FROM_VERTICES = 0,
        NI_EMIT_FROM_FACE_CENTER = 1,
        NI_EMIT_FROM_EDGE_CENTER = 2,
        NI_EMIT_FROM_FACE_SURFACE = 3,
        NI_EMIT_FROM_EDGE_SURFACE = 4,
    };

    NiPSysMeshEmitter();
    NiPSysMeshEmitter(const char* pcName, NiGeometry* pkGeometry, uint32_t eEmissionType,
                      uint32_t eInitVelocityType, const NiPoint3& kEmissionAxis, float fSpeed,
                      float fSpeedVar, float fDeclination, float fDeclinationVar,
                      float fPlanarAngle, float fPlanarAngleVar, const NiColorA& kInitialColor,
                      float fInitialRadius, float fLifeSpan, float fLifeSpanVar);
    ~NiPSysMeshEmitter() override;

    // Appends the geometry (counted) and keeps its positions and normals readable. Null is
    // ignored.
    void AddEmitterMesh(NiGeometry* pkGeometry);
    uint32_t GetGeometryEmitterCount() const { return m_kGeomEmitterArray.GetSize(); }
    NiGeometry* GetGeometryEmitter(uint32_t uiIndex) const;

    uint32_t GetInitVelocityType() const { return m_eInitVelocityType; }
    void SetInitVelocityType(uint32_t eType) { m_eInitVelocityType = eType; }
    uint32_t GetEmissionType() const { return m_eEmissionType; }
    void SetEmissionType(uint32_t eType) { m_eEmissionType = eType; }
    const NiPoint3& GetEmissionAxis() const { return m_kEmissionAxis; }
    void SetEmissionAxis(const NiPoint3& kAxis) { m_kEmissionAxis = kAxis; }

    void PlaceNewParticle(NiPoint3& rkPosition, NiPSysParticleRecord& rkRecord) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiPSysMeshEmitter* pkDest, CloningProcess& kCloning);
    // A point and normal of the mesh (model space) by the emission type; false when the mesh
    // has nothing to emit from.
    bool SampleMesh(NiGeometry* pkMesh, NiPoint3& rkPoint, NiPoint3& rkNormal, bool& rbNormals);
    // The same from the skinned positions and normals of one of the mesh's skin partitions.
    bool SampleSkinnedMesh(NiGeometry* pkMesh, NiSkinPartition* pkPartition, NiPoint3& rkPoint,
                           NiPoint3& rkNormal, bool& rbNormals);
    // The mesh's partition for emission, built on first use; null when it cannot be made.
    NiSkinPartition* EmissionPartition(uint32_t uiMesh, NiGeometry* pkMesh);

    NiTObjectArray<NiGeometry> m_kGeomEmitterArray;
    // One per mesh: the skin partition emission from a skinned mesh uses (null otherwise).
    NiTObjectArray<NiSkinPartition> m_kPartitionHolders;
    uint32_t m_eInitVelocityType = NI_VELOCITY_USE_NORMALS;
    uint32_t m_eEmissionType = NI_EMIT_FROM_VERTICES;
    NiPoint3 m_kEmissionAxis = NiPoint3(1.0f, 0.0f, 0.0f);
};

typedef NiPointer<NiPSysMeshEmitter> NiPSysMeshEmitterPtr;
