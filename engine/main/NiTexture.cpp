/*
 * Links each texture into a process-wide list on construction and unlinks it on destruction, with
 * one lock guarding both steps and ForEachTexture's walk.
 */
#include "engine/main/NiTexture.h"
#include "engine/main/NiInstanceList.h"

#include "engine/main/NiPixelData.h"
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
    // Built on the first call, so a texture constructed during static initialization still finds a
    // ready lock.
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
    LinkInstanceAtTail<NiTexture>(this, &NiTexture::m_pkPrev, &NiTexture::m_pkNext, ms_pkHead,
                                  ms_pkTail);
}

NiTexture::~NiTexture()
{
    // Deleted before the lock is taken, so the renderer data's destructor does not run under the
    // lock taken here.
    m_spRendererData.reset();
    EngineLockGuard kGuard(TextureListLock());
    UnlinkInstance<NiTexture>(this, &NiTexture::m_pkPrev, &NiTexture::m_pkNext, ms_pkHead,
                              ms_pkTail);
}

void NiTexture::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObjectNET::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTexture::ms_RTTI.GetName()));
}
