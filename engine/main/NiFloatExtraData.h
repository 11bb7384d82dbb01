/*
 * Declares a named float that scene objects can carry, with plain access to the value and the
 * overrides that clone and list it; made without an argument, it holds 0.
 */
#pragma once
// Extra data holding one float.
#include "engine/main/NiExtraData.h"

#include <cstdint>

class NiFloatExtraData : public NiExtraData
{
    NiDeclareRTTI NiDeclareStream

        public : explicit NiFloatExtraData(float value = 0.0f)
        : m_fValue(value)
    {
    }
    ~NiFloatExtraData() override;

    float GetValue() const { return m_fValue; }
    void SetValue(float value) { m_fValue = value; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiFloatExtraData* pkDest, CloningProcess& kCloning);

private:
    float m_fValue;
};
