#include "engine/main/NiMainLibrary.h"

#include "engine/main/ClassRegistry.h"
#include "engine/main/NiBinaryExtraData.h"
#include "engine/main/NiBooleanExtraData.h"
#include "engine/main/NiColorExtraData.h"
#include "engine/main/NiExtraData.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiFloatsExtraData.h"
#include "engine/main/NiIntegerExtraData.h"
#include "engine/main/NiIntegersExtraData.h"
#include "engine/main/NiMath.h"
#include "engine/main/NiStringExtraData.h"
#include "engine/main/NiStringsExtraData.h"
#include "engine/main/NiSwitchStringExtraData.h"
#include "engine/main/NiTPointerAllocator.h"
#include "engine/main/NiVectorExtraData.h"
#include "engine/main/NiVertWeightsExtraData.h"
#include "engine/main/VectorBatch.h"
#include "engine/system/EngineLibraryRegistry.h"

namespace
{
struct ClassEntry
{
    const char* pcName;
    NiCreateFunction pfnCreate;
};

// The core library's classes in registration order. Names that create another class (older
// class names read from old files) pair the old name with the newer class's function.
//
// TODO: the full list has 71 names; the rows below are the classes built so far. Still to
// come with their classes, in this order around the rows present: NiAlphaAccumulator,
// NiAlphaProperty, NiAmbientLight, NiAutoNormalParticles (-> NiParticles),
// NiAutoNormalParticlesData (-> NiParticlesData), NiBillboardNode, [NiBinaryExtraData],
// NiBltSource, [NiBooleanExtraData], NiBSPNode, NiCamera, NiScreenSpaceCamera,
// NiClusterAccumulator (-> NiAlphaAccumulator), NiCollisionSwitch (-> NiNode),
// [NiColorExtraData], NiDefaultAVObjectPalette, NiDirectionalLight, NiDitherProperty,
// [NiExtraData], [NiFloatExtraData], [NiFloatsExtraData], NiFogProperty, [NiIntegerExtraData],
// [NiIntegersExtraData], NiLODNode, NiLines, NiLinesData, NiMaterialProperty, NiNode,
// NiPalette, NiParticleMeshes, NiParticleMeshesData, NiParticles, NiParticlesData,
// NiPixelData, NiPointLight, NiRangeLODData, NiRendererSpecificProperty, NiRotatingParticles
// (-> NiParticles), NiRotatingParticlesData (-> NiParticlesData with its rotating flag),
// NiScreenLODData, NiScreenGeometry, NiScreenGeometryData, NiScreenPolygon, NiScreenTexture,
// NiShadeProperty, NiSkinData, NiSkinInstance, NiSkinPartition, NiSortAdjustNode,
// NiSourceTexture, NiSourceCubeMap, NiSpecularProperty, NiSpotLight, NiStencilProperty,
// [NiStringExtraData], [NiStringsExtraData], NiSwitchNode, [NiSwitchStringExtraData],
// NiTextureEffect, NiTexturingProperty, NiTriShape, NiTriShapeData, NiTriShapeDynamicData,
// NiTriStrips, NiTriStripsData, [NiVectorExtraData], NiVertexColorProperty,
// [NiVertWeightsExtraData], NiWireframeProperty, NiZBufferProperty.
const ClassEntry kClasses[] = {
    {"NiBinaryExtraData", &NiBinaryExtraData::CreateObject},
    {"NiBooleanExtraData", &NiBooleanExtraData::CreateObject},
    {"NiColorExtraData", &NiColorExtraData::CreateObject},
    {"NiExtraData", &NiExtraData::CreateObject},
    {"NiFloatExtraData", &NiFloatExtraData::CreateObject},
    {"NiFloatsExtraData", &NiFloatsExtraData::CreateObject},
    {"NiIntegerExtraData", &NiIntegerExtraData::CreateObject},
    {"NiIntegersExtraData", &NiIntegersExtraData::CreateObject},
    {"NiStringExtraData", &NiStringExtraData::CreateObject},
    {"NiStringsExtraData", &NiStringsExtraData::CreateObject},
    {"NiSwitchStringExtraData", &NiSwitchStringExtraData::CreateObject},
    {"NiVectorExtraData", &NiVectorExtraData::CreateObject},
    {"NiVertWeightsExtraData", &NiVertWeightsExtraData::CreateObject},
};
constexpr uint32_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

bool g_bInitialized = false;

constinit EngineLibraryRegistration g_kNiMainRegistration(&NiMainInitialize, &NiMainShutdown,
                                                          EngineLibraryRegistration::kCore);
} // namespace

bool NiMainInitialize()
{
    if (g_bInitialized)
        return true;
    g_bInitialized = true;

    // TODO: the default instances of the render-state properties and of the texturing
    // property, and the default image converter, come with those classes.

    CreateClassRegistry();
    for (const ClassEntry& kEntry : kClasses)
        RegisterCreateFunction(kEntry.pcName, kEntry.pfnCreate);

    // TODO: the shared pool of screen elements and the placeholder pixel format (standard
    // 32-bit RGBA) come with screen geometry and pixel data.

    CreateFastSqrtTable();
    SelectPointTransforms();
    return true;
}

void NiMainShutdown()
{
    if (!g_bInitialized)
        return;
    g_bInitialized = false;

    for (const ClassEntry& kEntry : kClasses)
        UnregisterCreateFunction(kEntry.pcName);

    // TODO: release the default properties, the default texturing property and the default
    // image converter once they exist.

    DestroyClassRegistry();

    // TODO: clear the current renderer, delete the screen-element pool and release the cached
    // placeholder pixel data once the renderer, screen geometry and pixel data exist.

    DestroyFastSqrtTable();
    NiTPointerAllocator::Shutdown();
}

bool IsNiMainInitialized()
{
    return g_bInitialized;
}

void RegisterNiMainLibrary()
{
    g_kNiMainRegistration.Register();
}

uint32_t GetNiMainClassNameCount()
{
    return kClassCount;
}

const char* GetNiMainClassName(uint32_t uiIndex)
{
    return uiIndex < kClassCount ? kClasses[uiIndex].pcName : nullptr;
}
