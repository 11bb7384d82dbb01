/*
 * Lets go of the counted scene references on Release or destruction, here where the pointed-to
 * types are complete.
 */
#include "game/graphics/ReflectionRecord.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTexture.h"

ReflectionRecord::ReflectionRecord() = default;

ReflectionRecord::~ReflectionRecord() = default;

void ReflectionRecord::Release()
{
    m_Nodes.clear();
    for (NiPointer<NiTexture>& texture : m_Textures)
        texture = nullptr;
    m_Quad = nullptr;
}
