/*
 * Attaches a single RGBA value to an object as extra data, opaque black unless given; the value is
 * held by copy and travels with cloning and streaming.
 */
#pragma once
// Extra data holding a colour with alpha.
#include "engine/main/NiColor.h"
#include "engine/main/NiExtraData.h"

class NiColorExtraData : public NiExtraData
{
    NiDeclareRTTI NiDeclareStream

        public
        : explicit NiColorExtraData(const NiColorA& kColor = NiColorA(0.0f, 0.0f, 0.0f, 1.0f))
        : m_kColor(kColor)
    {
    }
    ~NiColorExtraData() override;

    // The reference points into this object and must not be kept beyond its lifetime.
    const NiColorA& GetValue() const { return m_kColor; }
    void SetValue(const NiColorA& kColor) { m_kColor = kColor; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiColorExtraData* pkDest, CloningProcess& kCloning);

private:
    NiColorA m_kColor;
};
