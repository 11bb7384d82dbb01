/*
 * Scene object for a mesh drawn as a triangle list. It adds no fields of its own, so streaming,
 * linking, comparison and member copying go straight to the base class. What is specific here is
 * the kind of data it builds and the renderer entry point it calls.
 */
#include "engine/main/NiTriShape.h"

#include "engine/main/NiTriShapeData.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiTriShape, NiTriBasedGeom);
NiImplementCreateObject(NiTriShape)

    NiTriShape::NiTriShape(NiTriShapeData* pkData)
    : NiTriBasedGeom(pkData)
{
}

// The new data object keeps pusTriList and later frees it with delete[], so the caller must pass
// an array made with new[] and not free it.
NiTriShape::NiTriShape(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal, NiColorA* pkColor,
                   NiPoint2* pkTexture, uint16_t usNumTextureSets, uint16_t usNBTMethod,
                   uint16_t usTriangles, uint16_t* pusTriList)
    : NiTriBasedGeom(new NiTriShapeData(usVertices, pkVertex, pkNormal, pkColor, pkTexture,
                                usNumTextureSets, usNBTMethod, usTriangles, pusTriList))
{
}

NiTriShape::~NiTriShape() = default;

void NiTriShape::RenderImmediate(NiRenderer* pkRenderer)
{
    NiGeometry::RenderImmediate(pkRenderer);
    // The base step runs even without a renderer; just the draw call is skipped.
    if (pkRenderer)
        pkRenderer->DoRenderShape(this);
}

NiObject* NiTriShape::CreateClone(CloningProcess& kCloning)
{
    // The protected default constructor makes a shape without data, and CopyMembers then fills it
    // through the base classes.
    NiTriShape* pkClone = new NiTriShape;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiTriShape::CopyMembers(NiTriShape* pkDest, CloningProcess& kCloning)
{
    NiTriBasedGeom::CopyMembers(pkDest, kCloning);
}

void NiTriShape::LoadBinary(NifStream& kStream)
{
    NiTriBasedGeom::LoadBinary(kStream);
}

void NiTriShape::LinkObject(NifStream& kStream)
{
    NiTriBasedGeom::LinkObject(kStream);
}

bool NiTriShape::RegisterStreamables(NifStream& kStream)
{
    return NiTriBasedGeom::RegisterStreamables(kStream);
}

void NiTriShape::SaveBinary(NifStream& kStream)
{
    NiTriBasedGeom::SaveBinary(kStream);
}

bool NiTriShape::IsEqual(NiObject* pkObject)
{
    return NiTriBasedGeom::IsEqual(pkObject);
}

void NiTriShape::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTriBasedGeom::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTriShape::ms_RTTI.GetName()));
}
