#pragma once
// The techniques of one effect file that implement the same shader, indexed by implementation
// number; picks the technique for a request and describes the shader to the engine.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>
#include <string>
#include <vector>

class NiD3DXEffectAttributeTable;
class NiD3DXEffectShader;
class NiD3DXEffectTechnique;
class NiDX9Renderer;
class ShaderInfo;

class NiD3DXEffectTechniqueSet : public NiRefObject
{
public:
    explicit NiD3DXEffectTechniqueSet(const char* pcName);
    ~NiD3DXEffectTechniqueSet() override;

    const char* GetName() const { return m_kName.c_str(); }
    // Puts the technique at the index of its implementation (a technique already there is
    // replaced).
    void SetTechnique(NiD3DXEffectTechnique* pkTechnique);
    NiD3DXEffectTechnique* GetTechnique(uint32_t uiImplementation) const;
    // High-water size and filled slots.
    uint32_t GetTechniqueArrayCount() const { return uint32_t(m_kTechniques.size()); }
    uint32_t GetTechniqueCount() const;

    // The technique of that implementation; any other number (0xFFFFFFFF among them) asks for
    // the best one that validates.
    NiD3DXEffectShader* GetD3DShader(NiDX9Renderer* pkRenderer, uint32_t uiImplementation);
    NiD3DXEffectShader* GetBestD3DShader(NiDX9Renderer* pkRenderer);
    NiD3DXEffectTechnique* GetBestTechnique() const { return m_pkBest; }

    // Built on the first request.
    ShaderInfo* GetShaderDesc(NiD3DXEffectAttributeTable* pkTable);

private:
    std::string m_kName;
    std::vector<NiPointer<NiD3DXEffectTechnique>> m_kTechniques;
    NiD3DXEffectTechnique* m_pkBest = nullptr;
    NiPointer<ShaderInfo> m_spShaderDesc;
};

typedef NiPointer<NiD3DXEffectTechniqueSet> NiD3DXEffectTechniqueSetPtr;
