#pragma once
// The game's shader table: every shader the game draws with, by its EShader value, taken from
// the shader factory once at start-up, so that nothing looks shaders up by name while drawing.
// A null slot means the shader is not available and its users skip it. The system also keeps
// the newest last-write time of the effect and text shader files, one of the stamps that decide
// whether cached billboard sprites are rebuilt.
#include "engine/main/NiShader.h"
#include "game/shell/Singleton.h"

#include <array>
#include <cstdint>
#include <string>

enum EShader : int32_t
{
    SHADER_NONE = 0,
    SHADER_LITSKINNING = 1,
    SHADER_UNLITSKINNING,
    SHADER_SKINNEDPICKING,
    SHADER_UNSKINNEDPICKING,
    SHADER_STANDARD,
    SHADER_STANDARDSHADOW,
    SHADER_LITSKINNINGNBT,
    SHADER_UNLITSKINNINGNBT,
    SHADER_SKINNEDPICKINGNBT,
    SHADER_UNSKINNEDPICKINGNBT,
    SHADER_STANDARDNBT,
    SHADER_STANDARDNBTSHADOW,
    SHADER_STANDARDNBTPARALLAX,
    SHADER_SHADOW,
    SHADER_SHADOWPLANT,
    SHADER_LITSKINNINGCAUSTICS,
    SHADER_BILLBOARD,
    SHADER_BILLBOARDUNLIT,
    SHADER_BILLBOARDPICK,
    SHADER_GRASS,
    SHADER_EXTAREA,
    SHADER_CLOUDS,
    SHADER_SKYDOME,
    SHADER_PANORAMA,
    SHADER_BRIGHTPASSFILTER,
    SHADER_BLURX,
    SHADER_BLURY,
    SHADER_BLOOM,
    // Ground tiles by the number of texture sets blended (1 to 10), then the same deep sea.
    SHADER_GROUNDTILE_FIRST = 29,
    SHADER_GROUNDTILE_LAST = 38,
    SHADER_GROUNDTILEDEEPSEA_FIRST = 39,
    SHADER_GROUNDTILEDEEPSEA_LAST = 48,
    SHADER_PICKGROUNDTILE = 49,
    SHADER_PICKGROUNDTILEDEEPSEA,
    SHADER_BRANCH,
    SHADER_FROND,
    SHADER_LEAF,
    SHADER_BRANCHPICK,
    SHADER_FRONDPICK,
    SHADER_LEAFPICK,
    SHADER_BRANCHNBT,
    SHADER_BRANCHNBTPICK,
    SHADER_FUR,
    SHADER_FURSKINNING,
    SHADER_REFLECTION = 61,
    SHADER_COUNT = 62
};

class CShaderSystemImpl
{
public:
    // All slots null, newest file time -1.
    CShaderSystemImpl();
    virtual ~CShaderSystemImpl();

    // Fills every slot from the installed shader factory (implementation 0; a shader that no
    // library provides leaves its slot null) and takes the newest time of the ".fx" and ".nsf"
    // files below "shader". False, after an error entry, without a shader factory.
    bool Initialize();
    // Releases slots 1 to 61.
    void ReleaseShaders();

    // The shader's name; empty for values outside 1 to 61.
    static std::string GetShaderName(int32_t shader);

    // The slot of the value (null for values outside the table).
    NiShader* GetShader(int32_t shader) const;
    NiShader* operator[](int32_t shader) const { return GetShader(shader); }
    int64_t GetNewestShaderFileTime() const { return m_NewestFileTime; }

private:
    std::array<NiShaderPtr, SHADER_COUNT> m_Shaders;
    int64_t m_NewestFileTime = -1;
};

// A file's last-write time in local time as seconds, with every year counted as 365 days from
// 1900 and leap days ignored: good only for comparing files. -1 when the file cannot be found.
int64_t ShaderFileTime(const std::string& path);

TAMBER_DECLARE_SYSTEM(SHADERSYSTEM, CShaderSystemImpl)
