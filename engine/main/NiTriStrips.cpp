/*
 * Scene object for a mesh drawn as triangle strips. It wraps a strip data object, either passed in
 * or built from raw arrays, and hands itself to the renderer's strip entry point. Streaming,
 * linking, comparison and member copying are forwarded to the base class without additions.
 */
#include "engine/main/NiTriStrips.h"

#include "engine/main/NiTriStripsData.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiTriStrips, NiTriBasedGeom);
NiImplementCreateObject(NiTriStrips)

    NiTriStrips::NiTriStrips(NiTriStripsData* pkData)
    : NiTriBasedGeom(pkData)
{
}

// The triangle count, strip count, strip lengths and strip lists go to the data object exactly as
// given. Nothing is derived or cross-checked here, so the caller must keep them consistent.
NiTriStrips::NiTriStrips(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal, NiColorA* pkColor,
                   NiPoint2* pkTexture, uint16_t usNumTextureSets, uint16_t usNBTMethod,
                   uint16_t usTriangles, uint16_t usStrips, uint16_t* pusStripLengths, uint16_t* pusStripLists)
    : NiTriBasedGeom(new NiTriStripsData(usVertices, pkVertex, pkNormal, pkColor, pkTexture,
                                usNumTextureSets, usNBTMethod, usTriangles, usStrips, pusStripLengths, pusStripLists))
{
}

NiTriStrips::~NiTriStrips() = default;

void NiTriStrips::RenderImmediate(NiRenderer* pkRenderer)
{
    NiGeometry::RenderImmediate(pkRenderer);
    // A null renderer skips the draw call but not the base step before it.
    if (pkRenderer)
        pkRenderer->DoRenderTristrips(this);
}

NiObject* NiTriStrips::CreateClone(CloningProcess& kCloning)
{
    NiTriStrips* pkClone = new NiTriStrips;
    // The clone starts without data; the base classes' CopyMembers chain fills it in. A field
    // added to this class would have to be copied in CopyMembers below.
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiTriStrips::CopyMembers(NiTriStrips* pkDest, CloningProcess& kCloning)
{
    NiTriBasedGeom::CopyMembers(pkDest, kCloning);
}

void NiTriStrips::LoadBinary(NifStream& kStream)
{
    NiTriBasedGeom::LoadBinary(kStream);
}

void NiTriStrips::LinkObject(NifStream& kStream)
{
    NiTriBasedGeom::LinkObject(kStream);
}

bool NiTriStrips::RegisterStreamables(NifStream& kStream)
{
    return NiTriBasedGeom::RegisterStreamables(kStream);
}

void NiTriStrips::SaveBinary(NifStream& kStream)
{
    NiTriBasedGeom::SaveBinary(kStream);
}

bool NiTriStrips::IsEqual(NiObject* pkObject)
{
    return NiTriBasedGeom::IsEqual(pkObject);
}

void NiTriStrips::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTriBasedGeom::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTriStrips::ms_RTTI.GetName()));
}
