/*
 * Registers creation functions under a fixed table of class names, and removes the same names
 * again. One table drives both directions, so an entry added to it is registered and unregistered
 * with no other change. The name is a key of its own and need not match the class whose function
 * it is paired with.
 */
#include "engine/main/SceneGraphClasses.h"

#include "engine/main/ClassRegistry.h"
#include "engine/main/NiAlphaAccumulator.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiAmbientLight.h"
#include "engine/main/NiBSPNode.h"
#include "engine/main/NiBillboardNode.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiDefaultAVObjectPalette.h"
#include "engine/main/NiDirectionalLight.h"
#include "engine/main/NiDitherProperty.h"
#include "engine/main/NiFogProperty.h"
#include "engine/main/NiLODNode.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiRangeLODData.h"
#include "engine/main/NiRendererSpecificProperty.h"
#include "engine/main/NiScreenLODData.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiShadeProperty.h"
#include "engine/main/NiSortAdjustNode.h"
#include "engine/main/NiSpecularProperty.h"
#include "engine/main/NiSpotLight.h"
#include "engine/main/NiStencilProperty.h"
#include "engine/main/NiSwitchNode.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/NiZBufferProperty.h"

#include <iterator>

namespace
{
// Pairs a registry name with the function that makes the object. The entries hold only string
// literals and function addresses, so the table is ready before any dynamic initialiser runs and
// its names stay valid for the whole program.
struct ClassEntry
{
    const char* m_pcName;
    // Two entries borrow a function from another class: NiClusterAccumulator uses the one of
    // NiAlphaAccumulator, and NiCollisionSwitch uses a special one of NiNode. Do not assume that a
    // name and its function belong to the same class.
    NiCreateFunction m_pfnCreate;
};

// In the order of the core library's list.
const ClassEntry s_akClasses[] = {
    {"NiAlphaAccumulator", &NiAlphaAccumulator::CreateObject},
    {"NiAlphaProperty", &NiAlphaProperty::CreateObject},
    {"NiAmbientLight", &NiAmbientLight::CreateObject},
    {"NiBillboardNode", &NiBillboardNode::CreateObject},
    {"NiBSPNode", &NiBSPNode::CreateObject},
    {"NiCamera", &NiCamera::CreateObject},
    {"NiScreenSpaceCamera", &NiScreenSpaceCamera::CreateObject},
    {"NiClusterAccumulator", &NiAlphaAccumulator::CreateObject},
    {"NiCollisionSwitch", &NiNode::CreateCollisionSwitch},
    {"NiDefaultAVObjectPalette", &NiDefaultAVObjectPalette::CreateObject},
    {"NiDirectionalLight", &NiDirectionalLight::CreateObject},
    {"NiDitherProperty", &NiDitherProperty::CreateObject},
    {"NiFogProperty", &NiFogProperty::CreateObject},
    {"NiLODNode", &NiLODNode::CreateObject},
    {"NiMaterialProperty", &NiMaterialProperty::CreateObject},
    {"NiNode", &NiNode::CreateObject},
    {"NiPointLight", &NiPointLight::CreateObject},
    {"NiRangeLODData", &NiRangeLODData::CreateObject},
    {"NiRendererSpecificProperty", &NiRendererSpecificProperty::CreateObject},
    {"NiScreenLODData", &NiScreenLODData::CreateObject},
    {"NiShadeProperty", &NiShadeProperty::CreateObject},
    {"NiSortAdjustNode", &NiSortAdjustNode::CreateObject},
    {"NiSpecularProperty", &NiSpecularProperty::CreateObject},
    {"NiSpotLight", &NiSpotLight::CreateObject},
    {"NiStencilProperty", &NiStencilProperty::CreateObject},
    {"NiSwitchNode", &NiSwitchNode::CreateObject},
    {"NiVertexColorProperty", &NiVertexColorProperty::CreateObject},
    {"NiWireframeProperty", &NiWireframeProperty::CreateObject},
    {"NiZBufferProperty", &NiZBufferProperty::CreateObject},
};
} // namespace

void RegisterSceneGraphClasses()
{
    // Entries go in table order, from NiAlphaAccumulator to NiZBufferProperty, so moving a row
    // changes the order of registration.
    for (const ClassEntry& kEntry : s_akClasses)
        RegisterCreateFunction(kEntry.m_pcName, kEntry.m_pfnCreate);
}

void UnregisterSceneGraphClasses()
{
    // Only the name is passed, in the same forward order as registration. A function that other
    // code has put under one of these names is not told apart here.
    for (const ClassEntry& kEntry : s_akClasses)
        UnregisterCreateFunction(kEntry.m_pcName);
}
