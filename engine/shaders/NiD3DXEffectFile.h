#pragma once
// One effect file: the compiled effect (or, without a device, the effect compiler used for
// reflection), its parameters, its techniques gathered into technique sets by shader name and
// the attribute table of its tunable parameters. Parameters and techniques are read once; a
// later compilation only rebinds their handles.
#include "engine/main/NiPointer.h"
#include "engine/shaders/NiD3DXEffectAttributeTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class ID3DXBaseEffect;
class IDirect3DDevice9;
} // namespace platform
class NiD3DXEffectParameter;
class NiD3DXEffectShader;
class NiD3DXEffectTechnique;
class NiD3DXEffectTechniqueSet;
class NiDX9Renderer;
class ShaderInfo;

class NiD3DXEffectFile
{
public:
    NiD3DXEffectFile();
    ~NiD3DXEffectFile();
    NiD3DXEffectFile(const NiD3DXEffectFile&) = delete;
    NiD3DXEffectFile& operator=(const NiD3DXEffectFile&) = delete;

    const char* GetName() const { return m_kName.c_str(); }
    void SetName(const char* pcName) { m_kName = pcName ? pcName : ""; }
    void SetLoadWord(uint32_t uiWord) { m_uiLoadWord = uiWord; }
    // The library that owns (and destroys) the file; null while none does.
    const void* GetOwner() const { return m_pvOwner; }
    void SetOwner(const void* pvOwner) { m_pvOwner = pvOwner; }

    // Takes the effect's reference. False when it is the effect already held or it cannot be
    // read; with a device the file is device-bound and its handles are bound.
    bool SetEffect(platform::ID3DXBaseEffect* pkEffect, platform::IDirect3DDevice9* pkDevice);
    bool ParseEffect();
    bool BindParameterHandles();
    void ReleaseEffect();

    NiD3DXEffectShader* GetD3DShader(NiDX9Renderer* pkRenderer, const char* pcName,
                                     uint32_t uiImplementation);
    bool PrepareEffect(NiDX9Renderer* pkRenderer);
    NiD3DXEffectTechnique* FindTechnique(const char* pcSetName, uint32_t uiImplementation) const;
    NiD3DXEffectTechniqueSet* FindTechniqueSet(const char* pcName) const;

    // One description per technique set, in set-name order.
    ShaderInfo* GetFirstShaderInfo();
    ShaderInfo* GetNextShaderInfo();
    // Every technique of every set.
    NiD3DXEffectTechnique* GetFirstTechnique();
    NiD3DXEffectTechnique* GetNextTechnique();

    platform::ID3DXBaseEffect* GetEffect() const { return m_pkEffect; }
    bool IsDeviceBound() const { return m_bDeviceBound; }
    bool IsParsed() const { return m_bParsed; }
    NiD3DXEffectAttributeTable* GetAttributeTable() { return &m_kAttributeTable; }
    const std::vector<NiD3DXEffectParameter*>& GetParameters() const { return m_kParameters; }
    NiD3DXEffectParameter* FindParameter(const char* pcName) const;
    uint32_t GetTechniqueSetCount() const { return uint32_t(m_kSets.size()); }

private:
    void AddTechniqueToSet(NiD3DXEffectTechnique* pkTechnique);
    // Every technique, in set order then implementation order.
    std::vector<NiD3DXEffectTechnique*> AllTechniques() const;

    std::string m_kName;
    uint32_t m_uiLoadWord = 0;
    const void* m_pvOwner = nullptr;
    std::map<std::string, NiPointer<NiD3DXEffectTechniqueSet>> m_kSets;
    std::vector<NiD3DXEffectParameter*> m_kParameters; // owned
    std::map<std::string, NiPointer<NiD3DXEffectTechniqueSet>>::iterator m_kSetCursor;
    std::vector<NiD3DXEffectTechnique*> m_kTechniqueWalk;
    size_t m_uiTechniqueCursor = 0;
    NiD3DXEffectAttributeTable m_kAttributeTable;
    platform::ID3DXBaseEffect* m_pkEffect = nullptr; // counted
    bool m_bDeviceBound = false;
    bool m_bParsed = false;
};
