/*
 * Starts and stops the core engine library. NiMainInitialize builds the default properties, fills
 * the class registry from one table, and sets up the screen element pool, image converter,
 * placeholder format and math tables; NiMainShutdown takes these down. A single flag makes
 * repeated calls to either harmless and lets the pair run again later. The registration object
 * hands both functions to the engine's library registry, and the last functions expose the table's
 * names by index.
 */
#include "engine/main/NiMainLibrary.h"

#include "engine/main/ClassRegistry.h"
#include "engine/main/NiAlphaAccumulator.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiAmbientLight.h"
#include "engine/main/NiBSPNode.h"
#include "engine/main/NiBillboardNode.h"
#include "engine/main/NiBltSource.h"
#include "engine/main/NiBinaryExtraData.h"
#include "engine/main/NiBooleanExtraData.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiColorExtraData.h"
#include "engine/main/NiDefaultAVObjectPalette.h"
#include "engine/main/NiDirectionalLight.h"
#include "engine/main/NiDitherProperty.h"
#include "engine/main/NiExtraData.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiFloatsExtraData.h"
#include "engine/main/NiFogProperty.h"
#include "engine/main/NiImageConverter.h"
#include "engine/main/PixelFormatDesc.h"
#include "engine/main/PlaceholderPixelData.h"
#include "engine/main/NiIntegerExtraData.h"
#include "engine/main/NiIntegersExtraData.h"
#include "engine/main/NiLODNode.h"
#include "engine/main/NiLines.h"
#include "engine/main/NiLinesData.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiMath.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiParticleMeshes.h"
#include "engine/main/NiParticleMeshesData.h"
#include "engine/main/NiPalette.h"
#include "engine/main/NiParticles.h"
#include "engine/main/NiParticlesData.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiRangeLODData.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiRendererSpecificProperty.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiScreenLODData.h"
#include "engine/main/NiScreenPolygon.h"
#include "engine/main/NiScreenTexture.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiShadeProperty.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiSkinPartition.h"
#include "engine/main/NiSortAdjustNode.h"
#include "engine/main/NiSourceCubeMap.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiSpecularProperty.h"
#include "engine/main/NiSpotLight.h"
#include "engine/main/NiStencilProperty.h"
#include "engine/main/NiStringExtraData.h"
#include "engine/main/NiStringsExtraData.h"
#include "engine/main/NiSwitchNode.h"
#include "engine/main/NiSwitchStringExtraData.h"
#include "engine/main/NiTPointerAllocator.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTextureEffect.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NiTriShapeDynamicData.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiTriStripsData.h"
#include "engine/main/NiVectorExtraData.h"
#include "engine/main/NiVertWeightsExtraData.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/NiZBufferProperty.h"
#include "engine/main/ScreenElement.h"
#include "engine/main/VectorBatch.h"
#include "engine/system/EngineLibraryRegistry.h"

namespace
{
// One row of the class table: the name to look up and the function that makes the object. Startup
// and shutdown both walk the table, so a new class needs one row and its include.
struct ClassEntry
{
    // Points at a string literal, so it stays valid for the whole process, even after shutdown.
    const char* pcName;
    NiCreateFunction pfnCreate;
};

// The core library's 71 classes in registration order. Names that create another class (older
// class names read from old files) pair the old name with the newer class's function.
const ClassEntry kClasses[] = {
    {"NiAlphaAccumulator", &NiAlphaAccumulator::CreateObject},
    {"NiAlphaProperty", &NiAlphaProperty::CreateObject},
    {"NiAmbientLight", &NiAmbientLight::CreateObject},
    {"NiAutoNormalParticles", &NiParticles::CreateObject},
    {"NiAutoNormalParticlesData", &NiParticlesData::CreateObject},
    {"NiBillboardNode", &NiBillboardNode::CreateObject},
    {"NiBinaryExtraData", &NiBinaryExtraData::CreateObject},
    {"NiBltSource", &NiBltSource::CreateObject},
    {"NiBooleanExtraData", &NiBooleanExtraData::CreateObject},
    {"NiBSPNode", &NiBSPNode::CreateObject},
    {"NiCamera", &NiCamera::CreateObject},
    {"NiScreenSpaceCamera", &NiScreenSpaceCamera::CreateObject},
    {"NiClusterAccumulator", &NiAlphaAccumulator::CreateObject},
    {"NiCollisionSwitch", &NiNode::CreateCollisionSwitch},
    {"NiColorExtraData", &NiColorExtraData::CreateObject},
    {"NiDefaultAVObjectPalette", &NiDefaultAVObjectPalette::CreateObject},
    {"NiDirectionalLight", &NiDirectionalLight::CreateObject},
    {"NiDitherProperty", &NiDitherProperty::CreateObject},
    {"NiExtraData", &NiExtraData::CreateObject},
    {"NiFloatExtraData", &NiFloatExtraData::CreateObject},
    {"NiFloatsExtraData", &NiFloatsExtraData::CreateObject},
    {"NiFogProperty", &NiFogProperty::CreateObject},
    {"NiIntegerExtraData", &NiIntegerExtraData::CreateObject},
    {"NiIntegersExtraData", &NiIntegersExtraData::CreateObject},
    {"NiLODNode", &NiLODNode::CreateObject},
    {"NiLines", &NiLines::CreateObject},
    {"NiLinesData", &NiLinesData::CreateObject},
    {"NiMaterialProperty", &NiMaterialProperty::CreateObject},
    {"NiNode", &NiNode::CreateObject},
    {"NiPalette", &NiPalette::CreateObject},
    {"NiParticleMeshes", &NiParticleMeshes::CreateObject},
    {"NiParticleMeshesData", &NiParticleMeshesData::CreateObject},
    {"NiParticles", &NiParticles::CreateObject},
    {"NiParticlesData", &NiParticlesData::CreateObject},
    {"NiPixelData", &NiPixelData::CreateObject},
    {"NiPointLight", &NiPointLight::CreateObject},
    {"NiRangeLODData", &NiRangeLODData::CreateObject},
    {"NiRendererSpecificProperty", &NiRendererSpecificProperty::CreateObject},
    {"NiRotatingParticles", &NiParticles::CreateObject},
    {"NiRotatingParticlesData", &NiParticlesData::CreateRotatingObject},
    {"NiScreenLODData", &NiScreenLODData::CreateObject},
    {"NiScreenGeometry", &NiScreenGeometry::CreateObject},
    {"NiScreenGeometryData", &NiScreenGeometryData::CreateObject},
    {"NiScreenPolygon", &NiScreenPolygon::CreateObject},
    {"NiScreenTexture", &NiScreenTexture::CreateObject},
    {"NiShadeProperty", &NiShadeProperty::CreateObject},
    {"NiSkinData", &NiSkinData::CreateObject},
    {"NiSkinInstance", &NiSkinInstance::CreateObject},
    {"NiSkinPartition", &NiSkinPartition::CreateObject},
    {"NiSortAdjustNode", &NiSortAdjustNode::CreateObject},
    {"NiSourceTexture", &NiSourceTexture::CreateObject},
    {"NiSourceCubeMap", &NiSourceCubeMap::CreateObject},
    {"NiSpecularProperty", &NiSpecularProperty::CreateObject},
    {"NiSpotLight", &NiSpotLight::CreateObject},
    {"NiStencilProperty", &NiStencilProperty::CreateObject},
    {"NiStringExtraData", &NiStringExtraData::CreateObject},
    {"NiStringsExtraData", &NiStringsExtraData::CreateObject},
    {"NiSwitchNode", &NiSwitchNode::CreateObject},
    {"NiSwitchStringExtraData", &NiSwitchStringExtraData::CreateObject},
    {"NiTextureEffect", &NiTextureEffect::CreateObject},
    {"NiTexturingProperty", &NiTexturingProperty::CreateObject},
    {"NiTriShape", &NiTriShape::CreateObject},
    {"NiTriShapeData", &NiTriShapeData::CreateObject},
    {"NiTriShapeDynamicData", &NiTriShapeDynamicData::CreateObject},
    {"NiTriStrips", &NiTriStrips::CreateObject},
    {"NiTriStripsData", &NiTriStripsData::CreateObject},
    {"NiVectorExtraData", &NiVectorExtraData::CreateObject},
    {"NiVertexColorProperty", &NiVertexColorProperty::CreateObject},
    {"NiVertWeightsExtraData", &NiVertWeightsExtraData::CreateObject},
    {"NiWireframeProperty", &NiWireframeProperty::CreateObject},
    {"NiZBufferProperty", &NiZBufferProperty::CreateObject},
};
// Derived from the table, so it follows when rows are added or removed.
constexpr uint32_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

// True from the start of NiMainInitialize until the start of NiMainShutdown. It is a plain bool
// with no lock, so callers must not run the two from different threads at once.
bool g_bInitialized = false;

// With constinit the object is initialized at compile time, so it is ready before any dynamic
// initializer in the program runs, whatever the order of the source files.
constinit EngineLibraryRegistration g_kNiMainRegistration(&NiMainInitialize, &NiMainShutdown,
                                                          EngineLibraryRegistration::kCore);
} // namespace

// Returns true on each path, both after doing the work and when the library is already up.
bool NiMainInitialize()
{
    if (g_bInitialized)
        return true;
    // Set before the work, so a nested call from one of the steps below returns at once instead of
    // starting over. IsNiMainInitialized therefore already answers true while the steps are still
    // running.
    g_bInitialized = true;

    // The defaults include the texturing property's.
    NiProperty::CreateDefaultProperties();

    // The registry has to exist before the loop below can add to it.
    CreateClassRegistry();
    for (const ClassEntry& kEntry : kClasses)
        RegisterCreateFunction(kEntry.pcName, kEntry.pfnCreate);

    ScreenElementPool::Create();
    // Installs the plain converter as the process-wide one; shutdown puts null in its place.
    NiImageConverter::SetImageConverter(new NiImageConverter);
    SetPlaceholderPixelFormat(PixelFormatDesc::RGBA32());

    // Math setup comes last: the square root table is freed again at shutdown, while the choice of
    // point transforms has no matching step there.
    CreateFastSqrtTable();
    SelectPointTransforms();
    return true;
}

// Undoes startup, though not in strict reverse order: names and shared objects go first, then the
// registry and services, and the tables and allocator at the end.
void NiMainShutdown()
{
    // A shutdown without a startup, or a second one, does nothing, so nothing is released twice.
    if (!g_bInitialized)
        return;
    g_bInitialized = false;

    // Goes by name through the same table, and must come before DestroyClassRegistry while there
    // is still a registry to remove from. Names registered elsewhere are not touched by this loop.
    for (const ClassEntry& kEntry : kClasses)
        UnregisterCreateFunction(kEntry.pcName);

    // Default properties and placeholders are let go while the renderer and the other services are
    // still in place.
    NiProperty::ReleaseDefaultProperties();
    ReleasePlaceholders();

    DestroyClassRegistry();
    // Startup does not set a renderer; whichever one is current by now is dropped here.
    NiRenderer::ClearCurrentRenderer();
    NiImageConverter::SetImageConverter(nullptr);
    ScreenElementPool::Destroy();

    DestroyFastSqrtTable();
    // Has no counterpart in NiMainInitialize and runs last, after the steps above that release
    // objects.
    NiTPointerAllocator::Shutdown();
}

bool IsNiMainInitialized()
{
    return g_bInitialized;
}

// Passes the startup and shutdown pair on to the library registry under the core category given
// above.
void RegisterNiMainLibrary()
{
    g_kNiMainRegistration.Register();
}

// Counts names, not distinct classes, because several old names share a newer class's create
// function. The table is constant, so this works before startup too.
uint32_t GetNiMainClassNameCount()
{
    return kClassCount;
}

// Valid indices run from 0, NiAlphaAccumulator, to 70, NiZBufferProperty; 71 and above give null.
// The caller must not free the result.
const char* GetNiMainClassName(uint32_t uiIndex)
{
    return uiIndex < kClassCount ? kClasses[uiIndex].pcName : nullptr;
}
