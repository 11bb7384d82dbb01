/*
 * Supplies program code that is already compiled, either read whole from an engine file or copied
 * from memory. Both loaders hand back a newly allocated block and its size, and on failure they
 * leave the caller's outputs untouched.
 */
#include "engine/dx9/NiD3DObjProgramCreator.h"

#include "engine/main/ShaderFactory.h"
#include "engine/system/BinaryStream.h"
#include "engine/system/EngineFile.h"

#include <cstring>

bool NiD3DObjProgramCreator::LoadShaderCodeFromFile(const char* pcPath,
                                                    std::unique_ptr<uint8_t[]>& pucCode,
                                                    uint32_t& uiSize)
{
    std::unique_ptr<BinaryStream> spFile = pcPath ? OpenEngineFile(pcPath, 0, 0) : nullptr;
    if (!spFile || !spFile->IsGood())
    {
        ShaderFactory::ReportError(1, 0, "Invalid shader file %s\n", pcPath ? pcPath : "");
        return false;
    }
    const uint64_t uiLength = spFile->GetRemaining();
    // Larger files are refused so that the length fits the 32-bit size reported to the caller.
    if (uiLength > 0x7FFFFFF0u)
        return false;
    const uint32_t uiFileSize = static_cast<uint32_t>(uiLength);
    // The extra bytes are zeroed and not counted: a 100-byte file gets a 104-byte block and a
    // reported size of 100.
    std::unique_ptr<uint8_t[]> pucBlock(new uint8_t[size_t(uiFileSize) + 4]());
    if (spFile->Read(pucBlock.get(), uiFileSize) != uiFileSize)
        return false;
    pucCode = std::move(pucBlock);
    uiSize = uiFileSize;
    return true;
}

bool NiD3DObjProgramCreator::LoadShaderCodeFromBuffer(const void* pvBuffer, uint32_t uiBufferSize,
                                                      std::unique_ptr<uint8_t[]>& pucCode,
                                                      uint32_t& uiSize)
{
    if (!pvBuffer || !uiBufferSize)
    {
        ShaderFactory::ReportError(1, 0, "Invalid shader buffer\n");
        return false;
    }
    // Unlike the file path, the copy has exactly the given size, with no zero bytes after it.
    pucCode.reset(new uint8_t[uiBufferSize]);
    std::memcpy(pucCode.get(), pvBuffer, uiBufferSize);
    uiSize = uiBufferSize;
    return true;
}
