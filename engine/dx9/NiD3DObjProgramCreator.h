#pragma once
// Makes programs from precompiled shader code ("vso", "pso"): the file's bytes are the code.
#include "engine/dx9/NiD3DAsmProgramCreator.h"

class NiD3DObjProgramCreator : public NiD3DAsmProgramCreator
{
public:
    // The whole file plus four zero bytes; a short read fails without a message.
    bool LoadShaderCodeFromFile(const char* pcPath, std::unique_ptr<uint8_t[]>& pucCode,
                                uint32_t& uiSize) override;
    bool LoadShaderCodeFromBuffer(const void* pvBuffer, uint32_t uiBufferSize,
                                  std::unique_ptr<uint8_t[]>& pucCode, uint32_t& uiSize) override;
};
