#pragma once
// The abstract base of every animation controller. A controller belongs to one named object,
// its target, and is chained with the target's other controllers (the target holds the first,
// each controller the next). The base keeps the timing that maps application time to the
// controller's key time (frequency, phase, key range, cycle type, direction, start on
// application time or at first use) and the activity flag.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

#include <cfloat>
#include <cstdint>

class NiObjectNET;

class NiTimeController : public NiObject
{
    NiDeclareRTTI

        public : enum AnimType : uint16_t {
            APP_TIME = 0, // timing follows the application time
            APP_INIT = 1, // timing starts at the first use after Start
        };
    enum CycleType : uint16_t
    {
        LOOP = 0,
        REVERSE = 1,
        CLAMP = 2, // 3 behaves as clamp
    };

    // Flag bits.
    static constexpr uint16_t ANIMTYPE_MASK = 0x0001;
    static constexpr uint16_t CYCLETYPE_MASK = 0x0006;
    static constexpr uint16_t CYCLETYPE_POS = 1;
    static constexpr uint16_t ACTIVE_MASK = 0x0008;
    static constexpr uint16_t DIRECTION_MASK = 0x0010; // play backwards
    static constexpr uint16_t ANIMATION_LIBRARY_MASK = 0x0020;

    ~NiTimeController() override;

    virtual void Start(float fTime);
    virtual void Stop();
    virtual void Update(float fTime) = 0;
    // Moves the controller from its old target's chain to the front of the new target's.
    virtual void SetTarget(NiObjectNET* pkTarget);
    virtual bool IsTransformController() const { return false; }
    virtual bool IsVertexController() const { return false; }
    // Application time -> key time, by frequency, phase, cycle type, key range and direction.
    virtual float ComputeScaledTime(float fTime);
    virtual void PreDisplay() {}
    // A controller that answers false is left out of saved chains.
    virtual bool IsStreamable() const { return true; }
    virtual bool TargetIsRequiredType() const = 0;

    // ---- flags ---------------------------------------------------------------------------
    uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(uint16_t usFlags) { m_usFlags = usFlags; }
    // Type APP_TIME also sets active, APP_INIT clears it.
    void SetAnimType(AnimType eType);
    AnimType GetAnimType() const { return static_cast<AnimType>(m_usFlags & ANIMTYPE_MASK); }
    void SetCycleType(CycleType eType);
    CycleType GetCycleType() const
    {
        return static_cast<CycleType>((m_usFlags & CYCLETYPE_MASK) >> CYCLETYPE_POS);
    }
    void SetActive(bool bActive) { SetBit(ACTIVE_MASK, bActive); }
    bool GetActive() const { return (m_usFlags & ACTIVE_MASK) != 0; }
    void SetPlayBackwards(bool bBackwards) { SetBit(DIRECTION_MASK, bBackwards); }
    bool GetPlayBackwards() const { return (m_usFlags & DIRECTION_MASK) != 0; }

    // ---- timing --------------------------------------------------------------------------
    float GetFrequency() const { return m_fFrequency; }
    void SetFrequency(float fFrequency) { m_fFrequency = fFrequency; }
    float GetPhase() const { return m_fPhase; }
    void SetPhase(float fPhase) { m_fPhase = fPhase; }
    float GetLoKeyTime() const { return m_fLoKeyTime; }
    void SetLoKeyTime(float fTime) { m_fLoKeyTime = fTime; }
    float GetHiKeyTime() const { return m_fHiKeyTime; }
    void SetHiKeyTime(float fTime) { m_fHiKeyTime = fTime; }
    float GetStartTime() const { return m_fStartTime; }
    void SetStartTime(float fTime) { m_fStartTime = fTime; }
    float GetLastTime() const { return m_fLastTime; }
    void SetLastTime(float fTime) { m_fLastTime = fTime; }
    float GetWeightedLastTime() const { return m_fWeightedLastTime; }
    void SetWeightedLastTime(float fTime) { m_fWeightedLastTime = fTime; }
    float GetScaledTime() const { return m_fScaledTime; }
    void SetScaledTime(float fTime) { m_fScaledTime = fTime; }
    bool GetComputeScaledTime() const { return m_bComputeScaledTime; }
    void SetComputeScaledTime(bool bCompute) { m_bComputeScaledTime = bCompute; }
    bool GetForceUpdate() const { return m_bForceUpdate; }
    void SetForceUpdate(bool bForce) { m_bForceUpdate = bForce; }

    // The update-skip test of the concrete controllers: true when the update can be skipped
    // (inactive; the same time again; or an unchanged scaled time), unless an update is
    // forced. A false answer clears the forced update.
    bool CanSkipUpdate(float fTime);

    // ---- target and chain ----------------------------------------------------------------
    NiObjectNET* GetTarget() const { return m_pkTarget; }
    NiTimeController* GetNext() const { return m_spNext; }
    void SetNext(NiTimeController* pkNext);

    // Start or Stop on every controller of the object, then on its properties' controllers and
    // its children (scene objects and nodes).
    static void StartAnimations(NiObjectNET* pkObject, float fTime = -FLT_MAX);
    static void StopAnimations(NiObjectNET* pkObject);

    // ---- streaming, cloning, equality, viewer --------------------------------------------
    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
    void ProcessClone(CloningProcess& kCloning) override;

protected:
    NiTimeController();
    void CopyMembers(NiTimeController* pkDest, CloningProcess& kCloning);
    // The first controller after this one that is saved, or null.
    NiTimeController* GetNextStreamable() const;
    // Flags the target's geometry data as changing every frame (vertex controllers).
    void MarkTargetDataVolatile();

private:
    void SetBit(uint16_t usMask, bool bValue)
    {
        m_usFlags = static_cast<uint16_t>(bValue ? (m_usFlags | usMask) : (m_usFlags & ~usMask));
    }

    uint16_t m_usFlags = ACTIVE_MASK | (CLAMP << CYCLETYPE_POS); // 0x000C
    float m_fFrequency = 1.0f;
    float m_fPhase = 0.0f;
    float m_fLoKeyTime = FLT_MAX;
    float m_fHiKeyTime = -FLT_MAX;
    float m_fStartTime = -FLT_MAX;
    float m_fLastTime = -FLT_MAX;
    float m_fWeightedLastTime = 0.0f;
    float m_fScaledTime = -FLT_MAX;
    bool m_bComputeScaledTime = true;
    NiObjectNET* m_pkTarget = nullptr; // not counted: the target owns the controller
    NiPointer<NiTimeController> m_spNext;
    bool m_bForceUpdate = false;
};

typedef NiPointer<NiTimeController> NiTimeControllerPtr;
