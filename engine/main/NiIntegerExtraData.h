/*
 * Pairs one value with the base extra data; the value is set at construction or later and travels
 * with clones.
 */
#pragma once
// Extra data holding one signed 32-bit integer.
#include "engine/main/NiExtraData.h"

#include <cstdint>

class NiIntegerExtraData : public NiExtraData
{
    NiDeclareRTTI NiDeclareStream

        public : explicit NiIntegerExtraData(int32_t value = 0)
        : m_iValue(value)
    {
    }
    ~NiIntegerExtraData() override;

    int32_t GetValue() const { return m_iValue; }
    void SetValue(int32_t value) { m_iValue = value; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // Takes the concrete type, so it hides the base version, which the body calls by name.
    void CopyMembers(NiIntegerExtraData* pkDest, CloningProcess& kCloning);

private:
    int32_t m_iValue;
};
