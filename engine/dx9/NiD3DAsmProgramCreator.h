/*
 * Declares the creator that replaces the source-to-code step of shader creation with the Direct3D
 * assembler. Callers use the Create methods, which run a Load method and then a private Make
 * method. The Load methods are virtual, so a subclass can obtain the code in another way and keep
 * the rest of the path.
 */
#pragma once
// Makes programs from shader assembly ("vsh", "psh"). Only the debug and skip-validation bits of
// the flags reach the assembler.
#include "engine/dx9/ShaderProgramCreator.h"


class NiD3DAsmProgramCreator : public ShaderProgramCreator
{
public:
    // Null when the file is not found, does not assemble or the shader object cannot be filled.
    // The entry and target arguments are accepted for the common interface and ignored.
    NiD3DVertexShader* CreateVertexShaderFromFile(const char* pcFile, const char* pcName,
                                                  const char* pcEntry, const char* pcTarget,
                                                  platform::IDirect3DVertexDeclaration9* pkDecl,
                                                  uint32_t uiUsage, bool bSoftwareVP) override;
    // The buffer holds source text, not assembled code; its size is in bytes.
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
    bool RecreateVertexShader(NiD3DVertexShader* pkShader) override;
    bool RecreatePixelShader(NiD3DPixelShader* pkShader) override;

    // The shader code of a resolved file or of a buffer; false (reported) on failure.
    virtual bool LoadShaderCodeFromFile(const char* pcPath, std::unique_ptr<uint8_t[]>& pucCode,
                                        uint32_t& uiSize);
    // On success the caller owns the array in pucCode, and uiSize is its length.
    virtual bool LoadShaderCodeFromBuffer(const void* pvBuffer, uint32_t uiBufferSize,
                                          std::unique_ptr<uint8_t[]>& pucCode, uint32_t& uiSize);

private:
    // Takes over the code array; pcFile is null for code from a buffer.
    NiD3DVertexShader* MakeVertex(std::unique_ptr<uint8_t[]> pucCode, uint32_t uiSize,
                                  const char* pcFile, const char* pcName,
                                  platform::IDirect3DVertexDeclaration9* pkDecl, uint32_t uiUsage,
                                  bool bSoftwareVP);
    NiD3DPixelShader* MakePixel(std::unique_ptr<uint8_t[]> pucCode, uint32_t uiSize,
                                const char* pcFile, const char* pcName);
};
