/*
 * Packs strings into one growing buffer, of which m_uiLength bytes are used, terminators included,
 * and m_uiCapacity are allocated. AddString asks Find first, so equal texts share an offset, and
 * appends only a new text. Offsets survive a growth of the buffer, but pointers obtained from
 * GetString or GetBuffer do not. Searching and reading never look past the used part, even in a
 * palette loaded from a damaged file.
 */
#include "engine/animation/NiStringPalette.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cstring>

NiImplementRTTI(NiStringPalette, NiObject);
NiImplementCreateObject(NiStringPalette)

NiStringPalette::NiStringPalette(uint32_t uiCapacity) : m_uiCapacity(uiCapacity)
{
    // The trailing parentheses zero the bytes. Without capacity the buffer stays null, which is
    // valid while the length is 0.
    if (m_uiCapacity)
        m_pcBuffer.reset(new char[m_uiCapacity]());
}

NiStringPalette::~NiStringPalette() = default;

bool NiStringPalette::Find(const char* pcString, uint32_t& ruiOffset) const
{
    if (!pcString)
        return false;
    uint32_t uiOffset = 0;
    // Steps from one string start to the next: "ab" and "cd" fill 6 bytes and are tested at
    // offsets 0 and 3. A tail such as "b" at offset 1 is not found.
    while (uiOffset < m_uiLength)
    {
        const char* pcCandidate = m_pcBuffer.get() + uiOffset;
        const size_t uiMax = m_uiLength - uiOffset;
        const size_t uiLen = strnlen(pcCandidate, uiMax);
        if (uiLen == uiMax)
            return false; // no terminator before the end of the used part
        if (std::strcmp(pcCandidate, pcString) == 0)
        {
            ruiOffset = uiOffset;
            return true;
        }
        uiOffset += static_cast<uint32_t>(uiLen) + 1;
    }
    return false;
}

uint32_t NiStringPalette::AddString(const char* pcString)
{
    if (!pcString)
        return INVALID_OFFSET;
    uint32_t uiOffset = 0;
    if (Find(pcString, uiOffset))
        return uiOffset;
    // Summed in 64 bits so that it cannot wrap. Staying below INVALID_OFFSET keeps each offset
    // distinct from the marker.
    const uint64_t uiNeeded = static_cast<uint64_t>(m_uiLength) + std::strlen(pcString) + 1;
    if (uiNeeded >= INVALID_OFFSET)
        return INVALID_OFFSET;
    if (m_uiCapacity < uiNeeded)
    {
        // Doubles until the text fits: from 0 with 6 bytes needed it goes 1, 2, 4, 8. If doubling
        // leaves the 32-bit range, the exact need is taken.
        uint64_t uiCapacity = m_uiCapacity ? m_uiCapacity : 1;
        while (uiCapacity < uiNeeded)
            uiCapacity *= 2;
        if (uiCapacity >= INVALID_OFFSET)
            uiCapacity = uiNeeded;
        std::unique_ptr<char[]> pcNew(new char[uiCapacity]());
        if (m_uiLength)
            std::memcpy(pcNew.get(), m_pcBuffer.get(), m_uiLength);
        m_pcBuffer = std::move(pcNew);
        m_uiCapacity = static_cast<uint32_t>(uiCapacity);
    }
    uiOffset = m_uiLength;
    std::memcpy(m_pcBuffer.get() + uiOffset, pcString, std::strlen(pcString) + 1);
    m_uiLength = static_cast<uint32_t>(uiNeeded);
    return uiOffset;
}

const char* NiStringPalette::GetString(uint32_t uiOffset) const
{
    if (uiOffset == INVALID_OFFSET || uiOffset >= m_uiLength)
        return nullptr;
    const char* pcString = m_pcBuffer.get() + uiOffset;
    // Every stored string ends inside the used part; a damaged palette may not.
    if (strnlen(pcString, m_uiLength - uiOffset) == m_uiLength - uiOffset)
        return nullptr;
    return pcString;
}

void NiStringPalette::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    uint32_t uiBytes = 0;
    // A failed count leaves the present contents untouched.
    if (!kStream.ReadCount(uiBytes, 1))
        return;
    m_pcBuffer.reset(uiBytes ? new char[uiBytes]() : nullptr);
    m_uiCapacity = uiBytes;
    if (uiBytes)
        kStream.GetInput()->ReadBytes(m_pcBuffer.get(), uiBytes);
    uint32_t uiLength = 0;
    kStream.ReadValue(uiLength);
    // A length below the byte count is accepted and leaves spare capacity; a larger one would let
    // searches read past the buffer.
    if (uiLength > uiBytes)
    {
        kStream.ReportBadData("a string palette's length exceeds its bytes");
        uiLength = 0;
    }
    m_uiLength = uiLength;
}

void NiStringPalette::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiStringPalette::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiStringPalette::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    // The length goes out twice, before and after the bytes, because LoadBinary reads it first as
    // capacity and then as used length.
    kStream.WriteValue(m_uiLength);
    if (m_uiLength)
        kStream.GetOutput()->WriteBytes(m_pcBuffer.get(), m_uiLength);
    kStream.WriteValue(m_uiLength);
}

bool NiStringPalette::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    NiStringPalette* pkOther = static_cast<NiStringPalette*>(pkObject);
    // The used part decides: a file keeps only that part, so a palette read back has no spare
    // capacity.
    if (m_uiLength != pkOther->m_uiLength)
        return false;
    // An empty palette may have a null buffer, so memcmp is skipped for it.
    return m_uiLength == 0 || std::memcmp(m_pcBuffer.get(), pkOther->m_pcBuffer.get(), m_uiLength) == 0;
}

void NiStringPalette::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
}
