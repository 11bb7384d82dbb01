#pragma once
// Model data of line sets: a flag byte per vertex; non-zero joins vertex i to vertex i + 1.
#include "engine/main/NiGeometryData.h"

class NiLinesData : public NiGeometryData
{
    NiDeclareRTTI NiDeclareStream

        public : NiLinesData();
    // No normals. Without flags, even vertices join the next (segments 0-1, 2-3, ...).
    NiLinesData(uint16_t usVertices, NiPoint3* pkVertex, NiColorA* pkColor, NiPoint2* pkTexture,
                uint16_t usNumTextureSets, uint16_t usNBTMethod, uint8_t* pucFlags);
    ~NiLinesData() override;

    uint8_t* GetFlags() const { return m_pucFlags; }
    // Frees the old array when it differs (the array is taken over).
    void SetFlags(uint8_t* pucFlags);
    // Stores without freeing.
    void SetFlagsKeep(uint8_t* pucFlags) { m_pucFlags = pucFlags; }

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    uint8_t* m_pucFlags = nullptr;
};

typedef NiPointer<NiLinesData> NiLinesDataPtr;
