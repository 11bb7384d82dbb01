#pragma once
// Makes HLSL programs ("hlsl"): compiles the source for the entry point ("main" by default) and
// target (the device's best profile by default) and keeps the constant table of the result.
#include "engine/dx9/ShaderProgramCreator.h"

class NiD3DHLSLProgramCreator : public ShaderProgramCreator
{
public:
    NiD3DVertexShader* CreateVertexShaderFromFile(const char* pcFile, const char* pcName,
                                                  const char* pcEntry, const char* pcTarget,
                                                  platform::IDirect3DVertexDeclaration9* pkDecl,
                                                  uint32_t uiUsage, bool bSoftwareVP) override;
    NiD3DVertexShader* CreateVertexShaderFromBuffer(const void* pvBuffer, uint32_t uiSize,
                                                    const char* pcName, const char* pcEntry,
                                                    const char* pcTarget,
                                                    platform::IDirect3DVertexDeclaration9* pkDecl,
                                                    uint32_t uiUsage, bool bSoftwareVP) override;
    NiD3DPixelShader* CreatePixelShaderFromFile(const char* pcFile, const char* pcName,
                                                const char* pcEntry, const char* pcTarget) override;
    NiD3DPixelShader* CreatePixelShaderFromBuffer(const void* pvBuffer, uint32_t uiSize,
                                                  const char* pcName, const char* pcEntry,
                                                  const char* pcTarget) override;
    // The device shader again and a fresh constant table from the kept code.
    bool RecreateVertexShader(NiD3DVertexShader* pkShader) override;
    bool RecreatePixelShader(NiD3DPixelShader* pkShader) override;

private:
    struct Compiled;
    // From a file (pcPath set) or a buffer; false after the report.
    bool Compile(const char* pcPath, const void* pvBuffer, uint32_t uiSize, const char* pcEntry,
                 const char* pcTarget, Compiled& kOut);
    // A program from a found file (pcPath, named pcFile) or from a buffer.
    NiD3DVertexShader* BuildVertexShader(const char* pcPath, const char* pcFile,
                                         const void* pvBuffer, uint32_t uiSize, const char* pcName,
                                         const char* pcEntry, const char* pcTarget,
                                         platform::IDirect3DVertexDeclaration9* pkDecl,
                                         uint32_t uiUsage, bool bSoftwareVP);
    NiD3DPixelShader* BuildPixelShader(const char* pcPath, const char* pcFile, const void* pvBuffer,
                                       uint32_t uiSize, const char* pcName, const char* pcEntry,
                                       const char* pcTarget);
};
