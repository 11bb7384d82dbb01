#include "engine/main/NiPalette.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/system/EngineCriticalSection.h"

#include <algorithm>
#include <cstring>

NiImplementRTTI(NiPalette, NiObject);
NiImplementCreateObject(NiPalette)

    namespace
{
EngineCriticalSection& PaletteListLock()
{
    static EngineCriticalSection s_kLock;
    return s_kLock;
}
NiPalette* s_pkHead = nullptr;
uint32_t s_uiCount = 0;

void Announce(NiPalette* pkPalette)
{
    if (NiRenderer* pkRenderer = NiRenderer::GetRenderer())
        pkRenderer->OnPaletteChanged(pkPalette);
}
} // namespace

void NiPalette::JoinList()
{
    EngineLockGuard kGuard(PaletteListLock());
    m_pkNext = s_pkHead;
    if (s_pkHead)
        s_pkHead->m_pkPrev = this;
    s_pkHead = this;
    ++s_uiCount;
}

void NiPalette::LeaveList()
{
    EngineLockGuard kGuard(PaletteListLock());
    if (m_pkPrev)
        m_pkPrev->m_pkNext = m_pkNext;
    else
        s_pkHead = m_pkNext;
    if (m_pkNext)
        m_pkNext->m_pkPrev = m_pkPrev;
    m_pkPrev = m_pkNext = nullptr;
    --s_uiCount;
}

uint32_t NiPalette::GetPaletteCount()
{
    EngineLockGuard kGuard(PaletteListLock());
    return s_uiCount;
}

NiPalette::NiPalette()
{
    JoinList();
}

NiPalette::NiPalette(bool bAlpha, uint32_t uiEntries) : m_bAlpha(bAlpha)
{
    Resize(uiEntries);
    JoinList();
    Announce(this);
}

NiPalette::NiPalette(bool bAlpha, uint32_t uiEntries, const Entry* pkEntries) : m_bAlpha(bAlpha)
{
    Resize(uiEntries);
    if (pkEntries && uiEntries)
        std::copy(pkEntries, pkEntries + uiEntries, m_pkEntries.get());
    JoinList();
    Announce(this);
}

NiPalette::NiPalette(const NiPalette& kOther) : NiObject()
{
    JoinList();
    *this = kOther;
    Announce(this);
}

NiPalette& NiPalette::operator=(const NiPalette& kOther)
{
    if (this == &kOther)
        return *this;
    m_bAlpha = kOther.m_bAlpha;
    m_uiRevision = 1;
    if (m_uiEntries != kOther.m_uiEntries)
        Resize(kOther.m_uiEntries);
    if (m_uiEntries)
        std::copy(kOther.m_pkEntries.get(), kOther.m_pkEntries.get() + m_uiEntries,
                  m_pkEntries.get());
    return *this;
}

NiPalette::~NiPalette()
{
    LeaveList();
}

void NiPalette::Resize(uint32_t uiEntries)
{
    m_uiEntries = uiEntries;
    m_pkEntries.reset(uiEntries ? new Entry[uiEntries] : nullptr);
}

NiObject* NiPalette::CreateClone(CloningProcess& kCloning)
{
    NiPalette* pkClone = new NiPalette(*this);
    NiObject::CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPalette::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    uint8_t ucAlpha = 0;
    kStream.ReadValue(ucAlpha);
    m_bAlpha = ucAlpha != 0;
    uint32_t uiEntries = 0;
    if (!kStream.ReadCount(uiEntries, 4))
        return;
    if (uiEntries != m_uiEntries)
        Resize(uiEntries);
    if (uiEntries)
        kStream.ReadValues(reinterpret_cast<uint8_t*>(m_pkEntries.get()), 4 * uiEntries);
    Announce(this);
}

void NiPalette::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiPalette::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiPalette::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.WriteValue(static_cast<uint8_t>(m_bAlpha ? 1 : 0));
    kStream.WriteValue(m_uiEntries);
    if (m_uiEntries)
        kStream.WriteValues(reinterpret_cast<const uint8_t*>(m_pkEntries.get()), 4 * m_uiEntries);
}

bool NiPalette::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    NiPalette* pkOther = static_cast<NiPalette*>(pkObject);
    return m_bAlpha == pkOther->m_bAlpha && m_uiEntries == pkOther->m_uiEntries &&
           (!m_uiEntries ||
            std::memcmp(m_pkEntries.get(), pkOther->m_pkEntries.get(), 4 * m_uiEntries) == 0);
}

void NiPalette::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPalette::ms_RTTI.GetName()));
}
