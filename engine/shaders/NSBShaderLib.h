#pragma once
// The binary shader library "NSBShaderLib": the binary shader descriptions read from the
// ".NSB" files of its folders, each loaded once, handed to the shader factory by name as
// Direct3D shaders built for the device, with the library description kept up to date.
#include "engine/shaders/NSBShader.h"
#include "engine/shaders/ShaderLibrary.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class NiRenderer;

class NSBShaderLib : public ShaderLibrary
{
public:
    NSBShaderLib();
    ~NSBShaderLib() override;

    // The shader of that name (case matters) built for the renderer; null for an unknown
    // name or when it cannot be built.
    NiShader* GetShader(NiRenderer* pkRenderer, const char* pcName,
                        uint32_t uiImplementation) override;

    // A library of the binary shaders of the folders, or null when none loaded.
    static NSBShaderLib* LoadNSBShaders(uint32_t uiFolderCount, const char* const* ppcFolders,
                                        bool bRecurse);
    NSBShader* FindShader(std::string_view kName) const;
    // Refuses null and a shader whose name is taken; widens the library description.
    bool InsertShader(NSBShader* pkShader);
    uint32_t GetShaderCount() const { return static_cast<uint32_t>(m_kShaders.size()); }
    // Loads every file of the list not already loaded by its base name; true when one loaded,
    // else whether none failed.
    bool LoadAll(const std::vector<std::string>& kPaths);

private:
    std::vector<NSBShaderPtr> m_kShaders;
};

// The library's class-creation entry point: the library of the folders' binary shaders for the
// renderer in *ppkLibrary (null when none loaded); true exactly when a library was made.
bool NSBShaderLibClassCreate(NiRenderer* pkRenderer, uint32_t uiFolderCount,
                             const char* const* ppcFolders, bool bRecurse,
                             ShaderLibraryBase** ppkLibrary);
