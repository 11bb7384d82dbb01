#pragma once
// What the effect's reflection says of one top-level parameter, classified for the engine: a
// matrix, vector, float, bool or integer value (tunable or a named global constant), a texture
// (bound to an engine map, loaded from a file or made by a function) or a predefined engine
// value recognised by its semantic.
#include "platform/d3dx9/D3DXShader.h"

#include <cstdint>
#include <string>

namespace platform
{
class ID3DXBaseEffect;
}

struct NiD3DXEffectParameterDesc
{
    enum Kind : uint32_t
    {
        KIND_NONE = 0,
        KIND_MATRIX = 1,
        KIND_VECTOR = 2,
        KIND_FLOAT = 3,
        KIND_BOOL = 4,
        KIND_INTEGER = 5,
        KIND_TEXTURE = 6,
        KIND_PREDEFINED = 7,
    };
    enum TextureType : uint32_t
    {
        TEXTURE_OTHER = 0,
        TEXTURE_2D = 1,
        TEXTURE_VOLUME = 2,
        TEXTURE_CUBE = 3,
    };

    uint32_t m_uiKind = KIND_NONE;
    bool m_bGlobal = false;
    std::string m_kName;
    std::string m_kDescription;
    bool m_bHidden = false;

    // Matrix (16 floats, row by row as the effect reads them) and vector values.
    float m_afValue[16] = {};
    float m_afMin[4] = {};
    float m_afMax[4] = {};
    uint32_t m_uiRows = 0;
    uint32_t m_uiColumns = 0;
    bool m_bColor = false;
    // Float and integer values with their ranges; bool value.
    float m_fValue = 0.0f, m_fMin = 0.0f, m_fMax = 0.0f;
    int32_t m_iValue = 0, m_iMin = 0, m_iMax = 0;
    bool m_bValue = false;

    // Texture.
    platform::IDirect3DBaseTexture9* m_pkDefaultTexture = nullptr; // not counted
    uint32_t m_uiTextureType = TEXTURE_2D;
    std::string m_kFileName, m_kFunction, m_kTarget, m_kMapName;
    int32_t m_iWidth = -1, m_iHeight = -1, m_iDepth = -1;
    int32_t m_iMapIndex = -1;

    // Predefined.
    std::string m_kSemantic;
    uint32_t m_uiPredefinedId = 0;
    uint32_t m_uiElementCount = 1;

    // Reads the parameter; false when it is of no kind the engine takes ("StandardsGlobal",
    // strings, samplers, shaders, structures, ...).
    static bool Build(platform::ID3DXBaseEffect* pkEffect, platform::D3DXHANDLE hParameter,
                      NiD3DXEffectParameterDesc& rkDesc);
    static bool BuildAt(platform::ID3DXBaseEffect* pkEffect, uint32_t uiIndex,
                        NiD3DXEffectParameterDesc& rkDesc);

    // The predefined engine value of a semantic in any letter case, also with the suffixes
    // "it", "trans", "transpose", "i", "inverse" and the prefix "inv"; false when it names none.
    // bColumnMajor: the parameter is of the matrix-columns class.
    static bool LookUpPredefined(const char* pcSemantic, bool bColumnMajor, uint32_t uiElements,
                                 NiD3DXEffectParameterDesc& rkDesc);

    // Texture parameters without map, file or function take shader maps 0, 1, ... in parameter
    // order within one effect; each parse starts the count again.
    static void RestartShaderMapNumbering();
};
