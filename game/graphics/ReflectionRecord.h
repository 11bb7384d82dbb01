#pragma once
// What the graphic system keeps for the water reflection: the nodes drawn into it, four
// values, two textures, a quad to draw the result with and four colours. The values and
// colours are tuning values that nothing reads yet.
#include "engine/main/NiColor.h"
#include "engine/main/NiPointer.h"

#include <vector>

class NiAVObject;
class NiNode;
class NiTexture;

class ReflectionRecord
{
public:
    ReflectionRecord();
    ~ReflectionRecord();
    ReflectionRecord(const ReflectionRecord&) = delete;
    ReflectionRecord& operator=(const ReflectionRecord&) = delete;

    // Drops the node list, both textures and the quad; the values and colours stay.
    void Release();

    std::vector<NiPointer<NiNode>> m_Nodes;
    float m_Values[4] = {0.5f, 0.5f, 3.0f, 0.01f};
    NiPointer<NiTexture> m_Textures[2];
    NiPointer<NiAVObject> m_Quad;
    NiColorA m_Colours[4] = {NiColorA(1.0f, 0.0f, 0.0f, 0.0f), NiColorA(1.0f, 0.0f, 0.0f, 0.0f),
                             NiColorA(1.0f, 0.0f, 0.0f, 0.0f), NiColorA(1.0f, 0.0f, 0.0f, 0.0f)};
};
