/*
 * Holds the shading choice as a property whose smooth accessors work on one bit, while the flags
 * accessors expose the whole word.
 */
#pragma once
// Smooth (on) or flat shading. Its one field is a u16 flags word whose bit 0 is the switch.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiProperty.h"

class NiShadeProperty : public NiProperty
{
    NiDeclareRTTI NiDeclareStream

        public : static constexpr uint16_t SWITCH_MASK = 0x0001;

    NiShadeProperty();

    uint32_t GetType() const override { return SHADE; }
    static NiShadeProperty* GetDefault();

    uint16_t GetFlags() const { return m_usFlags; }
    // Overwrites every bit, the switch included; SetSmooth is the way to change the switch alone.
    void SetFlags(uint16_t usFlags) { m_usFlags = usFlags; }
    void SetSmooth(bool bOn) { m_usFlags = SetBit(m_usFlags, bOn, SWITCH_MASK); }
    bool GetSmooth() const { return GetBit(m_usFlags, SWITCH_MASK); }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiShadeProperty* pkDest, CloningProcess& kCloning);

private:
    // Bit 0 set: a new property is smooth until told otherwise.
    uint16_t m_usFlags = 1;
};

typedef NiPointer<NiShadeProperty> NiShadePropertyPtr;
