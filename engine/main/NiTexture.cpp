#include "engine/main/NiTexture.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/system/EngineCriticalSection.h"

NiImplementRTTI(NiTexture, NiObjectNET);

NiTexture* NiTexture::ms_pkHead = nullptr;
NiTexture* NiTexture::ms_pkTail = nullptr;
bool NiTexture::ms_bMipmapByDefault = false;

namespace
{
EngineCriticalSection& TextureListLock()
{
    static EngineCriticalSection s_kLock;
    return s_kLock;
}
} // namespace

void NiTexture::ListLock()
{
    TextureListLock().Lock();
}

void NiTexture::ListUnlock()
{
    TextureListLock().Unlock();
}

NiTexture::NiTexture()
{
    EngineLockGuard kGuard(TextureListLock());
    m_pkPrev = ms_pkTail;
    if (ms_pkTail)
        ms_pkTail->m_pkNext = this;
    else
        ms_pkHead = this;
    ms_pkTail = this;
}

NiTexture::~NiTexture()
{
    m_spRendererData.reset();
    EngineLockGuard kGuard(TextureListLock());
    if (m_pkPrev)
        m_pkPrev->m_pkNext = m_pkNext;
    else
        ms_pkHead = m_pkNext;
    if (m_pkNext)
        m_pkNext->m_pkPrev = m_pkPrev;
    else
        ms_pkTail = m_pkPrev;
}

void NiTexture::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObjectNET::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTexture::ms_RTTI.GetName()));
}
