#pragma once
// What an HLSL program keeps beside its device shader: the entry point and target it was
// compiled with (for re-making) and the constant table that binds its constants by name.
#include <memory>

namespace platform
{
class ID3DXConstantTable;
}

class NiD3DHLSLProgramInfo
{
public:
    NiD3DHLSLProgramInfo() = default;
    NiD3DHLSLProgramInfo(const NiD3DHLSLProgramInfo&) = delete;
    NiD3DHLSLProgramInfo& operator=(const NiD3DHLSLProgramInfo&) = delete;
    ~NiD3DHLSLProgramInfo();

    const char* GetEntryPoint() const { return m_pcEntryPoint.get(); }
    // A copy; null or empty clears it.
    void SetEntryPoint(const char* pcEntry);
    const char* GetShaderTarget() const { return m_pcTarget.get(); }
    void SetShaderTarget(const char* pcTarget);
    platform::ID3DXConstantTable* GetConstantTable() const { return m_pkTable; }
    // Counted: the old table is released.
    void SetConstantTable(platform::ID3DXConstantTable* pkTable);

private:
    std::unique_ptr<char[]> m_pcEntryPoint;
    std::unique_ptr<char[]> m_pcTarget;
    platform::ID3DXConstantTable* m_pkTable = nullptr;
};
