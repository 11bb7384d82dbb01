#pragma once
// One shape of a particle system's collider chain (owned by an NiPSysColliderManager). Test
// finds this collider's hit of a particle within the rest of the step and asks the rest of the
// chain, so that the earliest hit wins; Resolve moves the particle to the hit point, changes
// its velocity and spawns from or kills it.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"
#include "engine/main/NiPoint3.h"

#include <cstdint>

class NiPSysColliderManager;
class NiPSysData;
class NiPSysSpawnModifier;

class NiPSysCollider : public NiObject
{
    NiDeclareRTTI

        public : ~NiPSysCollider() override;

    // Tests this collider and the rest of the chain between fStartTime and rfEndTime; a hit
    // earlier than rfEndTime lowers it. The collider hit first, or null.
    virtual NiPSysCollider* Test(float fStartTime, float& rfEndTime, NiPSysData* pkData,
                                 uint16_t usSlot) = 0;
    // The response to this collider's accepted hit: the base moves the particle to the hit
    // point, then spawns and kills as configured.
    virtual void Resolve(float fTime, NiPSysData* pkData, uint16_t usSlot);
    // Brings the shape into the system's space when something moved, then the next collider.
    virtual void Prepare() = 0;

    float GetBounce() const { return m_fBounce; }
    void SetBounce(float f) { m_fBounce = f; }
    bool GetSpawnOnCollide() const { return m_bSpawnOnCollide; }
    void SetSpawnOnCollide(bool b) { m_bSpawnOnCollide = b; }
    bool GetDieOnCollide() const { return m_bDieOnCollide; }
    void SetDieOnCollide(bool b) { m_bDieOnCollide = b; }
    NiPSysSpawnModifier* GetSpawnModifier() const { return m_pkSpawnModifier; }
    void SetSpawnModifier(NiPSysSpawnModifier* pk) { m_pkSpawnModifier = pk; }
    NiPSysColliderManager* GetManager() const { return m_pkManager; }
    void SetManager(NiPSysColliderManager* pk) { m_pkManager = pk; }
    NiPSysCollider* GetNext() const;
    void SetNext(NiPSysCollider* pkNext);
    const NiPoint3& GetCollisionPoint() const { return m_kCollisionPoint; }
    float GetCollisionTime() const { return m_fCollisionTime; }

    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiPSysCollider();
    NiPSysCollider(float fBounce, bool bSpawnOnCollide, bool bDieOnCollide,
                   NiPSysSpawnModifier* pkSpawnModifier);
    // Bounce and flags, and a clone of the rest of the chain.
    void CopyMembers(NiPSysCollider* pkDest, CloningProcess& kCloning);
    // The rest of the chain's answer, else this collider when it had a hit.
    NiPSysCollider* TestNext(float fStartTime, float& rfEndTime, NiPSysData* pkData,
                             uint16_t usSlot, bool bHit);

    float m_fBounce = 1.0f;
    bool m_bSpawnOnCollide = false;
    bool m_bDieOnCollide = false;
    NiPSysSpawnModifier* m_pkSpawnModifier = nullptr; // not counted
    NiPoint3 m_kCollisionPoint = NiPoint3(0.0f, 0.0f, 0.0f);
    float m_fCollisionTime = 0.0f;
    NiPSysColliderManager* m_pkManager = nullptr; // the owner, not counted
    NiPointer<NiPSysCollider> m_spNext;
};

typedef NiPointer<NiPSysCollider> NiPSysColliderPtr;
