#include "engine/main/NiParticlesData.h"

#include "engine/main/NiColor.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/main/Quaternion.h"

#include <algorithm>
#include <cstring>

NiImplementRTTI(NiParticlesData, NiGeometryData);
NiImplementCreateObject(NiParticlesData)

    NiObject* NiParticlesData::CreateRotatingObject()
{
    NiParticlesData* pkData = new NiParticlesData;
    pkData->m_bRotating = true;
    return pkData;
}

NiParticlesData::NiParticlesData()
{
    SetConsistency(CONSISTENCY_VOLATILE);
}

NiParticlesData::NiParticlesData(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                                 NiColorA* pkColor, Quaternion* pkRotations)
    : NiGeometryData(usVertices, pkVertex, pkNormal, pkColor, nullptr, 0, 0),
      m_usActive(usVertices), m_pkRotations(pkRotations)
{
    SetConsistency(CONSISTENCY_VOLATILE);
    if (usVertices)
    {
        m_pfRadii = new float[usVertices];
        m_pfSizes = new float[usVertices];
        std::fill(m_pfRadii, m_pfRadii + usVertices, 1.0f);
        std::fill(m_pfSizes, m_pfSizes + usVertices, 1.0f);
    }
}

NiParticlesData::~NiParticlesData()
{
    delete[] m_pfRadii;
    delete[] m_pfSizes;
    delete[] m_pkRotations;
}

void NiParticlesData::SetRadii(float* pfRadii)
{
    if (m_pfRadii != pfRadii)
        delete[] m_pfRadii;
    m_pfRadii = pfRadii;
}

void NiParticlesData::SetSizes(float* pfSizes)
{
    if (m_pfSizes != pfSizes)
        delete[] m_pfSizes;
    m_pfSizes = pfSizes;
}

void NiParticlesData::SetRotations(Quaternion* pkRotations)
{
    if (m_pkRotations != pkRotations)
        delete[] m_pkRotations;
    m_pkRotations = pkRotations;
}

void NiParticlesData::SetActiveVertexCount(uint16_t usActive)
{
    m_usActive = std::min(m_usVertices, usActive);
}

void NiParticlesData::RemoveParticle(uint16_t usIndex)
{
    if (m_usActive == 0 || usIndex >= m_usActive)
        return;
    const uint16_t usLast = static_cast<uint16_t>(m_usActive - 1);
    if (usIndex != usLast)
    {
        if (m_pkVertex)
            m_pkVertex[usIndex] = m_pkVertex[usLast];
        if (m_pkColor)
            m_pkColor[usIndex] = m_pkColor[usLast];
        if (m_pkNormal)
            m_pkNormal[usIndex] = m_pkNormal[usLast];
        if (m_pfRadii)
            m_pfRadii[usIndex] = m_pfRadii[usLast];
        if (m_pfSizes)
            m_pfSizes[usIndex] = m_pfSizes[usLast];
        if (m_pkRotations)
            m_pkRotations[usIndex] = m_pkRotations[usLast];
    }
    --m_usActive;
}

namespace
{
bool ReadBoolOrU32(NifStream& kStream, bool bBool)
{
    if (bBool)
    {
        bool b = false;
        kStream.ReadBool(b);
        return b;
    }
    uint32_t ui = 0;
    kStream.ReadValue(ui);
    return ui != 0;
}

bool ReadFloats(NifStream& kStream, float*& rpf, uint32_t uiCount)
{
    if (!kStream.GetInput() || !kStream.GetInput()->HasRemaining(uiCount, 4))
    {
        kStream.ReportBadData("particle array beyond the block");
        return false;
    }
    rpf = new float[uiCount];
    return kStream.ReadValues(rpf, uiCount);
}
} // namespace

void NiParticlesData::LoadBinary(NifStream& kStream)
{
    NiGeometryData::LoadBinary(kStream);
    delete[] m_pfRadii;
    delete[] m_pfSizes;
    delete[] m_pkRotations;
    m_pfRadii = m_pfSizes = nullptr;
    m_pkRotations = nullptr;
    const uint32_t uiVersion = kStream.GetFileVersion();
    const uint32_t n = m_usVertices;

    if (uiVersion < NifStream::MakeVersion(4, 1, 0, 7))
    {
        uint16_t usIgnored = 0;
        kStream.ReadValue(usIgnored);
    }
    if (uiVersion >= NifStream::MakeVersion(10, 0, 1, 13))
    {
        bool bHas = false;
        kStream.ReadBool(bHas);
        if (bHas && n && !ReadFloats(kStream, m_pfRadii, n))
            return;
    }
    else
    {
        float fRadius = 1.0f;
        kStream.ReadValue(fRadius);
        if (n)
        {
            m_pfRadii = new float[n];
            std::fill(m_pfRadii, m_pfRadii + n, fRadius);
        }
    }
    if (!m_pfRadii && n)
    {
        m_pfRadii = new float[n];
        std::fill(m_pfRadii, m_pfRadii + n, 1.0f);
    }
    kStream.ReadValue(m_usActive);
    if (m_usActive > m_usVertices)
    {
        kStream.ReportBadData("active particles beyond the vertex count");
        return;
    }
    const bool bHasSizes =
        ReadBoolOrU32(kStream, uiVersion >= NifStream::MakeVersion(4, 1, 0, 7));
    if (bHasSizes && n && !ReadFloats(kStream, m_pfSizes, n))
        return;
    if (!m_pfSizes && n)
    {
        m_pfSizes = new float[n];
        std::fill(m_pfSizes, m_pfSizes + n, 1.0f);
    }
    bool bHasRotations = false;
    bool bRead = false;
    if (m_bRotating)
    {
        bHasRotations = ReadBoolOrU32(kStream, uiVersion >= NifStream::MakeVersion(4, 1, 0, 0));
        bRead = true;
        if (!bHasRotations && n)
        {
            m_pkRotations = new Quaternion[n];
            std::fill(m_pkRotations, m_pkRotations + n, Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        }
    }
    else if (uiVersion >= NifStream::MakeVersion(5, 0, 0, 8))
    {
        bool b = false;
        kStream.ReadBool(b);
        bHasRotations = b;
        bRead = true;
    }
    if (bRead && bHasRotations && n)
    {
        float* pf = nullptr;
        if (!ReadFloats(kStream, pf, 4 * n))
        {
            delete[] pf;
            return;
        }
        m_pkRotations = new Quaternion[n];
        for (uint32_t i = 0; i < n; ++i)
            m_pkRotations[i] = Quaternion(pf[4 * i], pf[4 * i + 1], pf[4 * i + 2], pf[4 * i + 3]);
        delete[] pf;
    }
    if (uiVersion < NifStream::MakeVersion(10, 0, 1, 16))
        SetConsistency(CONSISTENCY_VOLATILE);
}

void NiParticlesData::LinkObject(NifStream& kStream)
{
    NiGeometryData::LinkObject(kStream);
}

bool NiParticlesData::RegisterStreamables(NifStream& kStream)
{
    return NiGeometryData::RegisterStreamables(kStream);
}

void NiParticlesData::SaveBinary(NifStream& kStream)
{
    NiGeometryData::SaveBinary(kStream);
    kStream.WriteBool(m_pfRadii != nullptr);
    if (m_pfRadii)
        kStream.WriteValues(m_pfRadii, m_usVertices);
    kStream.WriteValue(m_usActive);
    kStream.WriteBool(m_pfSizes != nullptr);
    if (m_pfSizes)
        kStream.WriteValues(m_pfSizes, m_usVertices);
    kStream.WriteBool(m_pkRotations != nullptr);
    for (uint32_t i = 0; m_pkRotations && i < m_usVertices; ++i)
    {
        kStream.WriteValue(m_pkRotations[i].w);
        kStream.WriteValue(m_pkRotations[i].x);
        kStream.WriteValue(m_pkRotations[i].y);
        kStream.WriteValue(m_pkRotations[i].z);
    }
}

bool NiParticlesData::IsEqual(NiObject* pkObject)
{
    if (!NiGeometryData::IsEqual(pkObject))
        return false;
    NiParticlesData* pkOther = static_cast<NiParticlesData*>(pkObject);
    auto kSame = [](const void* pA, const void* pB, size_t uiBytes)
    {
        if ((pA == nullptr) != (pB == nullptr))
            return false;
        return !pA || std::memcmp(pA, pB, uiBytes) == 0;
    };
    return m_usActive == pkOther->m_usActive &&
           kSame(m_pfRadii, pkOther->m_pfRadii, 4u * m_usVertices) &&
           kSame(m_pfSizes, pkOther->m_pfSizes, 4u * m_usVertices) &&
           kSame(m_pkRotations, pkOther->m_pkRotations, sizeof(Quaternion) * m_usVertices);
}

void NiParticlesData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiGeometryData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiParticlesData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerPointer("m_pfRadii", m_pfRadii));
    pkStrings->Add(FormatViewerUShort("m_usActive", m_usActive));
    pkStrings->Add(FormatViewerPointer("m_pfSizes", m_pfSizes));
}
