/*
 * Declares the settings of a bomb force and the plain accessors for them. The setters store values
 * without checks and Update interprets them on each call, so a change takes effect at the next
 * update. Decay and symmetry are held as uint32_t, the form in which they are streamed, rather
 * than as the enums.
 */
#pragma once
// Pushes particles away from a point, a line or a plane given by a scene object, with no decay,
// linear or exponential decay by distance.
#include "engine/main/NiPoint3.h"
#include "engine/particle/NiPSysModifier.h"

class NiAVObject;

class NiPSysBombModifier : public NiPSysModifier
{
    NiDeclareRTTI NiDeclareStream

        public : enum DecayType : uint32_t {
            // Streams hold these as numbers, so renumbering them would change the meaning of saved
            // data.
            NONE = 0,
            LINEAR = 1,
            EXPONENTIAL = 2,
        };
    enum SymmType : uint32_t
    {
        SPHERICAL = 0,
        CYLINDRICAL = 1,
        PLANAR = 2,
    };

    NiPSysBombModifier();
    NiPSysBombModifier(const char* pcName, NiAVObject* pkBombObj, const NiPoint3& kBombAxis,
                       float fDecay, float fDeltaV, uint32_t eDecayType, uint32_t eSymmType);
    ~NiPSysBombModifier() override;

    NiAVObject* GetBombObj() const { return m_pkBombObj; }
    void SetBombObj(NiAVObject* pk) { m_pkBombObj = pk; }
    const NiPoint3& GetBombAxis() const { return m_kBombAxis; }
    void SetBombAxis(const NiPoint3& k) { m_kBombAxis = k; }
    float GetDecay() const { return m_fDecay; }
    void SetDecay(float f) { m_fDecay = f; }
    float GetDeltaV() const { return m_fDeltaV; }
    void SetDeltaV(float f) { m_fDeltaV = f; }
    uint32_t GetDecayType() const { return m_eDecayType; }
    void SetDecayType(uint32_t e) { m_eDecayType = e; }
    uint32_t GetSymmType() const { return m_eSymmType; }
    void SetSymmType(uint32_t e) { m_eSymmType = e; }

    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // The object must outlive this modifier or be cleared with SetBombObj, as Update follows any
    // non-null pointer.
    NiAVObject* m_pkBombObj = nullptr; // not counted
    NiPoint3 m_kBombAxis = NiPoint3(1.0f, 0.0f, 0.0f);
    float m_fDecay = 0.0f;
    float m_fDeltaV = 0.0f;
    uint32_t m_eDecayType = NONE;
    // A value outside SymmType makes Update skip every particle, whereas an unknown decay type
    // gives a full push within m_fDecay.
    uint32_t m_eSymmType = SPHERICAL;
};

typedef NiPointer<NiPSysBombModifier> NiPSysBombModifierPtr;
