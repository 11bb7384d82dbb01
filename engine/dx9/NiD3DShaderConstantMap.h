#pragma once
// The constants a shader program reads, set from the geometry, the renderer and the global
// constants before each draw.
//
// TODO: the entries, their kinds and the setting of constants come with the shader constant
// maps' issue; until then a map holds no entries and sets nothing.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>

class NiD3DPixelShader;
class NiD3DVertexShader;

class NiD3DShaderConstantMap : public NiRefObject
{
public:
    // The number of attribute entries (constants bound to geometry extra data).
    uint32_t GetAttributeEntryCount() const { return 0; }
    // TODO: sets the map's constants for the program; 0 = done.
    uint32_t SetShaderConstants(NiD3DPixelShader*, uint32_t, bool) { return 0; }
    uint32_t SetShaderConstants(NiD3DVertexShader*, uint32_t, bool) { return 0; }
};

typedef NiPointer<NiD3DShaderConstantMap> NiD3DShaderConstantMapPtr;
