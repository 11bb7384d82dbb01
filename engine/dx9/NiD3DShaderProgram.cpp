/*
 * Writes shader constants into the register files through the render-state manager's constant
 * cache, and manages a program's texts, code block and device reference. The constructor takes
 * device and state manager from the renderer; without a manager and its cache the constant writers
 * return false. The four public setters refuse by default, and a derived program kind can route
 * its own pair to SetConstant and SetConstantArray, where a flag picks the vertex or the pixel
 * registers.
 */
#include "engine/dx9/NiD3DShaderProgram.h"

#include "engine/dx9/NiD3DShaderConstantMapEntry.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9ShaderConstantCache.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <cstring>

NiDX9Renderer* NiD3DShaderProgram::ms_pkRenderer = nullptr;

namespace
{
// The owned-copy rule: null or empty frees the text; a stored buffer long enough is reused.
void AssignText(std::unique_ptr<char[]>& pcStored, const char* pcText)
{
    if (!pcText || !*pcText)
    {
        pcStored.reset();
        return;
    }
    const size_t uiLen = std::strlen(pcText);
    // The buffer's size is not recorded, so the length of the text in it serves as a lower bound.
    // After a long text was overwritten by a two-letter one, a four-letter text gets a new buffer
    // even though the old one could hold it.
    if (!pcStored || std::strlen(pcStored.get()) <= uiLen)
        pcStored.reset(new char[uiLen + 1]);
    std::memmove(pcStored.get(), pcText, uiLen + 1);
}

// Gives the number of four-component registers one value fills: a matrix takes one register for
// each of its 3 or 4 rows of data, and other values take one. SetConstant uses it as its step
// through an array.
uint32_t RegistersPerElement(const NiD3DShaderConstantMapEntry& kEntry)
{
    if (kEntry.IsMatrix3())
        return 3;
    if (kEntry.IsMatrix4())
        return 4;
    return 1;
}
} // namespace

NiD3DShaderProgram::NiD3DShaderProgram(NiDX9Renderer* pkRenderer) : m_pkRenderer(pkRenderer)
{
    if (pkRenderer)
    {
        // The member initialisers have already set the device to null, so this takes a reference
        // and has nothing to release.
        SetD3DDevice(pkRenderer->GetD3DDevice());
        m_pkRenderState = pkRenderer->GetRenderStateManager();
    }
}

NiD3DShaderProgram::~NiD3DShaderProgram()
{
    m_pkRenderer = nullptr;
    m_pkRenderState = nullptr;
    // Gives back the reference taken by SetD3DDevice. The renderer and the state manager are not
    // counted and are just cleared.
    SetD3DDevice(nullptr);
}

void NiD3DShaderProgram::SetName(const char* pcName)
{
    AssignText(m_pcName, pcName);
}

void NiD3DShaderProgram::SetFileName(const char* pcFileName)
{
    AssignText(m_pcFileName, pcFileName);
}

// The previous block is freed by the move. The size is stored unchecked, so it must match the
// block that comes with it.
void NiD3DShaderProgram::SetCode(uint32_t uiSize, std::unique_ptr<uint8_t[]> pucCode)
{
    m_uiCodeSize = uiSize;
    m_pucCode = std::move(pucCode);
}

void NiD3DShaderProgram::SetD3DDevice(platform::IDirect3DDevice9* pkDevice)
{
    // Setting the device already held leaves its count alone. Passing null drops the held
    // reference and clears the field.
    if (pkDevice == m_pkD3DDevice)
        return;
    if (pkDevice)
        pkDevice->AddRef();
    if (m_pkD3DDevice)
        m_pkD3DDevice->Release();
    m_pkD3DDevice = pkDevice;
}

// The base refuses all four kinds of write, so a program that overrides just the setters of its
// own stage answers false to calls meant for the other stage.
bool NiD3DShaderProgram::SetVertexShaderConstant(NiD3DShaderConstantMapEntry*, const void*,
                                                 uint32_t)
{
    return false;
}

bool NiD3DShaderProgram::SetVertexShaderConstantArray(NiD3DShaderConstantMapEntry*, const void*,
                                                      uint32_t, uint32_t, const uint16_t*)
{
    return false;
}

bool NiD3DShaderProgram::SetPixelShaderConstant(NiD3DShaderConstantMapEntry*, const void*, uint32_t)
{
    return false;
}

bool NiD3DShaderProgram::SetPixelShaderConstantArray(NiD3DShaderConstantMapEntry*, const void*,
                                                     uint32_t, uint32_t, const uint16_t*)
{
    return false;
}

bool NiD3DShaderProgram::SetConstant(bool bVertex, NiD3DShaderConstantMapEntry* pkEntry,
                                     const void* pvData, uint32_t uiCount)
{
    if (!pkEntry || !m_pkRenderState || !m_pkRenderState->GetShaderConstantCache())
        return false;
    NiDX9ShaderConstantCache* pkCache = m_pkRenderState->GetShaderConstantCache();
    if (!pvData)
        pvData = pkEntry->GetDataSource();
    if (!pvData)
        return false;
    // The count is in registers, not in elements. An entry that reports 0 registers is still
    // written as one.
    if (uiCount == 0)
        uiCount = pkEntry->GetRegisterCount() ? pkEntry->GetRegisterCount() : 1;
    const uint32_t uiPerElement = RegistersPerElement(*pkEntry);
    const uint32_t uiRegister = pkEntry->GetShaderRegister();

    const bool bBool = pkEntry->IsBool();
    const bool bInt = pkEntry->IsUnsignedInt();
    // A boolean register is one 32-bit value, while float and integer registers hold four 32-bit
    // components, hence 4 against 16 bytes. The array loop below uses this to advance through the
    // source.
    const uint32_t uiRegisterBytes = bBool ? 4 : 16;
    // Picks one of six cache calls by value type and stage. Booleans are tested first, then
    // integers, and whatever remains is written as floats.
    auto Write = [&](uint32_t uiStart, const uint8_t* pucSource, uint32_t uiRegisters)
    {
        if (bBool)
            return bVertex ? pkCache->SetVertexShaderConstantB(
                                 uiStart, reinterpret_cast<const int32_t*>(pucSource), uiRegisters,
                                 false)
                           : pkCache->SetPixelShaderConstantB(
                                 uiStart, reinterpret_cast<const int32_t*>(pucSource), uiRegisters,
                                 false);
        if (bInt)
            return bVertex ? pkCache->SetVertexShaderConstantI(
                                 uiStart, reinterpret_cast<const int32_t*>(pucSource), uiRegisters,
                                 false)
                           : pkCache->SetPixelShaderConstantI(
                                 uiStart, reinterpret_cast<const int32_t*>(pucSource), uiRegisters,
                                 false);
        return bVertex ? pkCache->SetVertexShaderConstantF(
                             uiStart, reinterpret_cast<const float*>(pucSource), uiRegisters, false)
                       : pkCache->SetPixelShaderConstantF(uiStart,
                                                          reinterpret_cast<const float*>(pucSource),
                                                          uiRegisters, false);
    };

    const uint8_t* pucData = static_cast<const uint8_t*>(pvData);
    // Exactly one element, such as a 4x4 matrix with a count of 4, goes out in a single call.
    if (uiCount == uiPerElement)
        return Write(uiRegister, pucData, uiCount);

    // An array of values: each step writes the next element's registers from the next part of
    // the source.
    for (uint32_t uiDone = 0; uiDone < uiCount; uiDone += uiPerElement)
    {
        // The last step is cut short so that it neither reads nor writes past the count. A 4x4
        // matrix entry with a count of 10 is written in steps of 4, 4 and 2 registers, from source
        // bytes 0, 64 and 128.
        const uint32_t uiStep = std::min(uiPerElement, uiCount - uiDone);
        // The first refused write ends the loop; registers written by earlier steps keep their new
        // values.
        if (!Write(uiRegister + uiDone, pucData + size_t(uiDone) * uiRegisterBytes, uiStep))
            return false;
    }
    return true;
}

bool NiD3DShaderProgram::SetConstantArray(bool bVertex, NiD3DShaderConstantMapEntry* pkEntry,
                                          const void* pvData, uint32_t uiElements,
                                          uint32_t uiRegistersPerElement,
                                          const uint16_t* puiIndices)
{
    // Palettes consist of matrices, so entries of other types are refused before the cache is
    // touched.
    if (!pkEntry || !(pkEntry->IsMatrix3() || pkEntry->IsMatrix4()))
        return false;
    if (!m_pkRenderState || !m_pkRenderState->GetShaderConstantCache())
        return false;
    NiDX9ShaderConstantCache* pkCache = m_pkRenderState->GetShaderConstantCache();
    if (!pvData)
        pvData = pkEntry->GetDataSource();
    if (!pvData)
        return false;
    const float* pfData = static_cast<const float*>(pvData);
    uint32_t uiRegister = pkEntry->GetShaderRegister();
    for (uint32_t i = 0; i < uiElements; ++i)
    {
        // Without an index table the matrices are taken in source order.
        const uint32_t uiIndex = puiIndices ? puiIndices[i] : i;
        // A register is four floats, so with 3 registers per element index 5 starts 3 * 5 * 4 = 60
        // floats into the source.
        const float* pfSource = pfData + size_t(uiRegistersPerElement) * uiIndex * 4;
        if (bVertex)
            pkCache->SetVertexShaderConstantF(uiRegister, pfSource, uiRegistersPerElement, false);
        else
            pkCache->SetPixelShaderConstantF(uiRegister, pfSource, uiRegistersPerElement, false);
        // The target is packed whatever the indices are: from register 10 with 3 registers per
        // element, indices 7 and 2 put matrix 7 in registers 10 to 12 and matrix 2 in 13 to 15.
        uiRegister += uiRegistersPerElement;
    }
    return true;
}
