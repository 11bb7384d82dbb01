/*
 * Adds a flag byte per vertex to the base geometry data and owns that array. The constructor and
 * SetFlags take arrays over, while LoadBinary allocates its own; the destructor frees whichever is
 * current. The array has no length of its own: m_usVertices from the base class bounds each loop,
 * read and comparison.
 */
#include "engine/main/NiLinesData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cstring>

NiImplementRTTI(NiLinesData, NiGeometryData);
NiImplementCreateObject(NiLinesData)

    NiLinesData::NiLinesData() = default;

NiLinesData::NiLinesData(uint16_t usVertices, NiPoint3* pkVertex, NiColorA* pkColor,
                         NiPoint2* pkTexture, uint16_t usNumTextureSets, uint16_t usNBTMethod,
                         uint8_t* pucFlags)
    : NiGeometryData(usVertices, pkVertex, nullptr, pkColor, pkTexture, usNumTextureSets,
                     usNBTMethod),
      m_pucFlags(pucFlags)
{
    // Default flags alternate from 1: four vertices get 1, 0, 1, 0, which draws segments 0-1 and
    // 2-3. With no vertices the pointer stays null.
    if (!m_pucFlags && usVertices)
    {
        m_pucFlags = new uint8_t[usVertices];
        for (uint16_t i = 0; i < usVertices; ++i)
            m_pucFlags[i] = (i & 1) == 0 ? 1 : 0;
    }
}

NiLinesData::~NiLinesData()
{
    delete[] m_pucFlags;
}

void NiLinesData::SetFlags(uint8_t* pucFlags)
{
    // Passing the current array again must not free it, as it would then be stored dangling.
    if (m_pucFlags != pucFlags)
        delete[] m_pucFlags;
    m_pucFlags = pucFlags;
}

void NiLinesData::LoadBinary(NifStream& kStream)
{
    // The base class has to load first, because it supplies the vertex count used below.
    NiGeometryData::LoadBinary(kStream);
    delete[] m_pucFlags;
    m_pucFlags = nullptr;
    if (!m_usVertices)
        return;
    // Checked before allocating, at one byte per vertex; on failure the flags stay null and the
    // stream is told of bad data.
    if (!kStream.GetInput() || !kStream.GetInput()->HasRemaining(m_usVertices, 1))
    {
        kStream.ReportBadData("line flags beyond the block");
        return;
    }
    m_pucFlags = new uint8_t[m_usVertices];
    kStream.ReadValues(m_pucFlags, m_usVertices);
}

void NiLinesData::LinkObject(NifStream& kStream)
{
    NiGeometryData::LinkObject(kStream);
}

bool NiLinesData::RegisterStreamables(NifStream& kStream)
{
    return NiGeometryData::RegisterStreamables(kStream);
}

void NiLinesData::SaveBinary(NifStream& kStream)
{
    NiGeometryData::SaveBinary(kStream);
    // Writes one byte per vertex even without flags, because LoadBinary expects that many; missing
    // flags therefore come back as an array of zeros.
    for (uint16_t i = 0; i < m_usVertices; ++i)
        kStream.WriteValue(static_cast<uint8_t>(m_pucFlags ? m_pucFlags[i] : 0));
}

bool NiLinesData::IsEqual(NiObject* pkObject)
{
    if (!NiGeometryData::IsEqual(pkObject))
        return false;
    NiLinesData* pkOther = static_cast<NiLinesData*>(pkObject);
    if ((m_pucFlags == nullptr) != (pkOther->m_pucFlags == nullptr))
        return false;
    // Only this object's vertex count bounds the comparison, so it depends on the base check
    // having rejected differing counts.
    return !m_pucFlags || std::memcmp(m_pucFlags, pkOther->m_pucFlags, m_usVertices) == 0;
}

void NiLinesData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiGeometryData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiLinesData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerPointer("m_pkFlags", m_pucFlags));
}
