/*
 * Gives a single bool the extra-data interface, so that it can be attached, cloned, streamed and
 * listed like other extra data.
 */
#pragma once
// Extra data holding one boolean (one byte in files, non-zero is true).
#include "engine/main/NiExtraData.h"

#include <cstdint>

class NiBooleanExtraData : public NiExtraData
{
    NiDeclareRTTI NiDeclareStream

        public : explicit NiBooleanExtraData(bool value = false)
        : m_bValue(value)
    {
    }
    ~NiBooleanExtraData() override;

    bool GetValue() const { return m_bValue; }
    void SetValue(bool value) { m_bValue = value; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // The destination must already exist; only the value and the base members are its concern.
    void CopyMembers(NiBooleanExtraData* pkDest, CloningProcess& kCloning);

private:
    bool m_bValue;
};
