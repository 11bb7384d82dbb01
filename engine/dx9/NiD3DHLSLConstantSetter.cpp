/*
 * Turns engine constant values into ID3DXConstantTable calls for HLSL programs. SetConstant writes
 * one value, or a table of vectors or matrices when the caller passes more than four registers;
 * SetConstantArray writes arrays of matrices, optionally picked through an index list. Both look
 * the constant up by name anew instead of caching a handle, and both prefer the caller's data to
 * the data stored in the map entry. They return false when the table, device or entry is absent,
 * the name is not found or D3DX refuses the write.
 */
#include "engine/dx9/NiD3DHLSLConstantSetter.h"

#include "engine/dx9/NiD3DShaderConstantMapEntry.h"
#include "engine/dx9/NiD3DShaderProgram.h"
#include "engine/dx9/NiDX9Trace.h"
#include "platform/d3dx9/D3DXShader.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace
{
// Up to uiMax bytes of the value: the caller's value is a full 16- or 64-byte block, the entry's
// own data is read no further than its size. The rest stays zero.
void Fetch(NiD3DShaderConstantMapEntry* pkEntry, const void* pvData, void* pvOut, uint32_t uiMax)
{
    // Clearing first matters for short entry data: 12 bytes fetched into a 16-byte vector leave w
    // at 0 instead of an undefined value.
    std::memset(pvOut, 0, uiMax);
    if (pvData)
    {
        std::memcpy(pvOut, pvData, uiMax);
        return;
    }
    if (pkEntry->GetDataSource())
        std::memcpy(pvOut, pkEntry->GetDataSource(), std::min(uiMax, pkEntry->GetDataSize()));
}

D3DXHANDLE Find(NiD3DShaderProgram* pkProgram, ID3DXConstantTable* pkTable,
                NiD3DShaderConstantMapEntry* pkEntry, const char* pcTraceName)
{
    const char* pcName =
        pkEntry->GetVariableName() ? pkEntry->GetVariableName() : pkEntry->GetKey();
    // The HLSL compiler leaves unused constants out of the table, so a miss need not mean a
    // misspelt name. The trace below swaps null names for empty text because %s must not be given
    // a null pointer.
    D3DXHANDLE hConstant = pcName ? pkTable->GetConstantByName(nullptr, pcName) : nullptr;
    if (!hConstant)
        NiDX9Trace("%s - %s - variable %s not found\n", pcTraceName,
                   pkProgram->GetName() ? pkProgram->GetName() : "", pcName ? pcName : "");
    return hConstant;
}
} // namespace

bool NiD3DHLSLConstantSetter::SetConstant(NiD3DShaderProgram* pkProgram,
                                          ID3DXConstantTable* pkTable,
                                          NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                                          uint32_t uiRegisters, const char* pcTraceName)
{
    IDirect3DDevice9* pkDevice = pkProgram->GetD3DDevice();
    if (!pkTable || !pkDevice || !pkEntry)
        return false;
    D3DXHANDLE hConstant = Find(pkProgram, pkTable, pkEntry, pcTraceName);
    if (!hConstant)
        return false;
    const uint32_t uiType = pkEntry->GetAttributeType();
    // Four registers are a single matrix and take the one-value path below; a table starts at
    // five.
    if (uiRegisters > 4 && pvData &&
        (uiType == NiD3DShaderConstantMapEntry::ATTRIB_TYPE_POINT4 ||
         uiType == NiD3DShaderConstantMapEntry::ATTRIB_TYPE_COLOR ||
         uiType == NiD3DShaderConstantMapEntry::ATTRIB_TYPE_MATRIX4))
    {
        // A table of vectors or matrices (a global holding more than one value): every element
        // it reaches, not just the first.
        D3DXCONSTANT_DESC kDesc{};
        uint32_t uiDescs = 1;
        if (FAILED(pkTable->GetConstantDesc(hConstant, &kDesc, &uiDescs)))
            return false;
        // The class declared in the shader picks the call, not the entry's type: eight registers
        // go out as 8 / 4 = 2 matrices, or as eight vectors.
        if (kDesc.Class == D3DXPC_MATRIX_ROWS || kDesc.Class == D3DXPC_MATRIX_COLUMNS)
            return SUCCEEDED(pkTable->SetMatrixArray(
                pkDevice, hConstant, static_cast<const D3DMATRIX*>(pvData), uiRegisters / 4));
        return SUCCEEDED(pkTable->SetVectorArray(
            pkDevice, hConstant, static_cast<const D3DXVECTOR4*>(pvData), uiRegisters));
    }
    switch (uiType)
    {
    case NiD3DShaderConstantMapEntry::ATTRIB_TYPE_MATRIX3:
    case NiD3DShaderConstantMapEntry::ATTRIB_TYPE_MATRIX4:
    {
        D3DMATRIX kMatrix;
        Fetch(pkEntry, pvData, &kMatrix, sizeof(kMatrix));
        return SUCCEEDED(pkTable->SetMatrix(pkDevice, hConstant, &kMatrix));
    }
    case NiD3DShaderConstantMapEntry::ATTRIB_TYPE_POINT2:
    case NiD3DShaderConstantMapEntry::ATTRIB_TYPE_POINT3:
    case NiD3DShaderConstantMapEntry::ATTRIB_TYPE_POINT4:
    case NiD3DShaderConstantMapEntry::ATTRIB_TYPE_COLOR:
    {
        D3DXVECTOR4 kVector;
        // Caller data must span 16 bytes even for a POINT2, since the whole vector is copied. An
        // 8-byte POINT2 held by the entry fills x and y and leaves z and w at 0.
        Fetch(pkEntry, pvData, &kVector, sizeof(kVector));
        return SUCCEEDED(pkTable->SetVector(pkDevice, hConstant, &kVector));
    }
    case NiD3DShaderConstantMapEntry::ATTRIB_TYPE_FLOAT:
    {
        float fValue;
        Fetch(pkEntry, pvData, &fValue, sizeof(fValue));
        return SUCCEEDED(pkTable->SetFloat(pkDevice, hConstant, fValue));
    }
    case NiD3DShaderConstantMapEntry::ATTRIB_TYPE_UNSIGNEDINT:
    {
        int32_t iValue;
        Fetch(pkEntry, pvData, &iValue, sizeof(iValue));
        return SUCCEEDED(pkTable->SetInt(pkDevice, hConstant, iValue));
    }
    case NiD3DShaderConstantMapEntry::ATTRIB_TYPE_BOOL:
    {
        // The two sources differ in width: the caller passes a four-byte integer, the entry stores
        // a single byte, so reading four bytes from the entry could run past its data.
        int32_t iValue = 0;
        if (pvData)
            std::memcpy(&iValue, pvData, sizeof(iValue));
        else if (pkEntry->GetDataSource() && pkEntry->GetDataSize())
            iValue = *static_cast<const uint8_t*>(pkEntry->GetDataSource());
        return SUCCEEDED(pkTable->SetBool(pkDevice, hConstant, iValue != 0));
    }
    default:
        return false;
    }
}

bool NiD3DHLSLConstantSetter::SetConstantArray(NiD3DShaderProgram* pkProgram,
                                               ID3DXConstantTable* pkTable,
                                               NiD3DShaderConstantMapEntry* pkEntry,
                                               const void* pvData, uint32_t uiElements,
                                               uint32_t uiRegistersPerElement,
                                               const uint16_t* puiIndices, bool bTransposeBones,
                                               const char* pcTraceName)
{
    IDirect3DDevice9* pkDevice = pkProgram->GetD3DDevice();
    if (!pkTable || !pkDevice || !pkEntry)
        return false;
    if (!pkEntry->IsMatrix3() && !pkEntry->IsMatrix4())
        return false;
    if (!pvData)
        pvData = pkEntry->GetDataSource();
    if (!pvData)
        return false;
    D3DXHANDLE hConstant = Find(pkProgram, pkTable, pkEntry, pcTraceName);
    if (!hConstant)
        return false;
    const uint32_t uiId = pkEntry->GetInternal();
    // Transposing needs both the caller's request and a defined entry whose id lies in 33 to 36;
    // other matrix arrays go out as they are stored.
    const bool bTranspose = bTransposeBones && pkEntry->IsDefined() && uiId >= 33 && uiId <= 36;
    const uint8_t* pucData = static_cast<const uint8_t*>(pvData);
    if (!puiIndices)
    {
        // Without indices the data must be contiguous 64-byte matrices; uiRegistersPerElement is
        // not consulted on this path.
        const D3DMATRIX* pkMatrices = reinterpret_cast<const D3DMATRIX*>(pucData);
        return SUCCEEDED(
            bTranspose
                ? pkTable->SetMatrixTransposeArray(pkDevice, hConstant, pkMatrices, uiElements)
                : pkTable->SetMatrixArray(pkDevice, hConstant, pkMatrices, uiElements));
    }
    // The indices select from the source only: element i of the shader array receives matrix
    // puiIndices[i], so the destination stays densely packed. A failed write ends the loop, with
    // the earlier elements already set.
    for (uint32_t i = 0; i < uiElements; ++i)
    {
        D3DXHANDLE hElement = pkTable->GetConstantElement(hConstant, i);
        // A 3-register element holds 48 bytes: the matrix is built from those rows only.
        D3DMATRIX kMatrix{};
        // With three registers per element and index 5, the copy starts at byte 5 * 3 * 16 = 240
        // and takes 48 bytes, leaving the fourth row zero.
        std::memcpy(&kMatrix, pucData + size_t(puiIndices[i]) * uiRegistersPerElement * 16,
                    std::min<size_t>(sizeof(kMatrix), size_t(uiRegistersPerElement) * 16));
        const HRESULT hr = bTranspose ? pkTable->SetMatrixTranspose(pkDevice, hElement, &kMatrix)
                                      : pkTable->SetMatrix(pkDevice, hElement, &kMatrix);
        if (FAILED(hr))
            return false;
    }
    return true;
}
