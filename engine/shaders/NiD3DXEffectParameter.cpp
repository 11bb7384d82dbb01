#include "engine/shaders/NiD3DXEffectParameter.h"

#include "engine/dx9/NiD3DShaderConstantTables.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DVertexConstantMap.h"
#include "engine/dx9/NiDX9BoneMatrixCache.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9TexturePreparer.h"
#include "engine/main/NiBooleanExtraData.h"
#include "engine/main/NiColorExtraData.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiFloatsExtraData.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiIntegerExtraData.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/shaders/NiD3DXEffectAttributeTable.h"
#include "engine/shaders/NiD3DXEffectParameterDesc.h"
#include "engine/system/BinaryStream.h"
#include "engine/system/EngineFile.h"
#include "platform/d3dx9/D3DXEffect.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

using namespace platform;
typedef NiD3DXEffectParameterDesc Desc;

namespace
{
// The bone palettes of every effect share one scratch array; it only grows.
std::unique_ptr<D3DMATRIX[]> g_pkBones;
uint32_t g_uiBoneCapacity = 0;

// Texture files larger than this are refused rather than read into memory.
constexpr uint64_t kMaxTextureFileBytes = 256ull << 20;

NiDX9Renderer* CurrentRenderer()
{
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    return pkRenderer ? NiDynamicCast(NiDX9Renderer, pkRenderer) : nullptr;
}

bool ReadWholeFile(const std::string& kPath, std::vector<uint8_t>& rkBytes)
{
    std::unique_ptr<BinaryStream> spFile = OpenEngineFile(kPath, 0, 32768);
    if (!spFile || !spFile->IsGood())
        return false;
    const uint64_t uiSize = spFile->GetRemaining();
    if (uiSize == 0 || uiSize > kMaxTextureFileBytes)
        return false;
    rkBytes.resize(size_t(uiSize));
    return spFile->Read(rkBytes.data(), uint32_t(uiSize)) == uiSize;
}

bool IsTransposedId(uint32_t uiId)
{
    if (uiId >= 13 && uiId <= 24)
        return true;
    if (uiId >= 25 && uiId <= 32)
        return (uiId - 25) % 4 >= 2;
    if (uiId >= 37 && uiId <= 68)
        return (uiId - 37) % 4 >= 2;
    return false;
}

const NiTexturingProperty* Texturing(const RenderPropertyState* pkState)
{
    return pkState ? static_cast<const NiTexturingProperty*>(
                         pkState->GetProperty(NiProperty::TEXTURING))
                   : nullptr;
}
} // namespace

NiD3DXEffectParameter::NiD3DXEffectParameter() = default;

NiD3DXEffectParameter::~NiD3DXEffectParameter()
{
    ReleaseTexture();
    if (m_bGlobal)
        NiD3DShaderFactory::ReleaseGlobalShaderConstant(m_kName.c_str());
}

void NiD3DXEffectParameter::ReleaseTexture()
{
    if (m_pkTexture)
    {
        m_pkTexture->Release();
        m_pkTexture = nullptr;
    }
}

void NiD3DXEffectParameter::FreeBoneScratch()
{
    g_pkBones.reset();
    g_uiBoneCapacity = 0;
}

uint32_t NiD3DXEffectParameter::GetBoneScratchCapacity()
{
    return g_uiBoneCapacity;
}

uint32_t NiD3DXEffectParameter::MapCode(const char* pcMapName, uint32_t uiIndex)
{
    static const char* const apcStandard[] = {"base", "dark", "detail", "gloss", "glow", "bump"};
    for (uint32_t i = 0; i < 6; ++i)
        if (strcasecmp(pcMapName, apcStandard[i]) == 0)
            return (i + 2) << 20;
    if (strcasecmp(pcMapName, "decal") == 0)
        return MAP_DECAL | (uiIndex & 0xFFFF);
    return MAP_SHADER | (uiIndex & 0xFFFF);
}

bool NiD3DXEffectParameter::Initialize(const Desc& kDesc, NiD3DXEffectAttributeTable* pkTable)
{
    m_uiKind = kDesc.m_uiKind;
    m_bGlobal = kDesc.m_bGlobal;
    m_kName = kDesc.m_kName;
    const char* pcName = m_kName.c_str();
    const bool bHidden = kDesc.m_bHidden;
    // The global path registers a named constant; the attribute path describes the value. An
    // attribute the table refuses (a duplicate name) does not fail the parameter.
    auto Register = [&](uint32_t uiType, uint32_t uiBytes, const void* pvValue)
    { NiD3DShaderFactory::RegisterGlobalShaderConstant(pcName, uiType, uiBytes, pvValue); };
    switch (m_uiKind)
    {
    case Desc::KIND_MATRIX:
    {
        m_uiColumns = kDesc.m_uiColumns;
        m_uiRows = kDesc.m_uiRows;
        m_uiElementCount = m_uiRows * m_uiColumns;
        const bool b3x3 = m_uiRows == 3 && m_uiColumns == 3;
        if (m_bGlobal)
            Register(b3x3 ? 8 : 9, b3x3 ? 48 : 64, kDesc.m_afValue);
        else if (pkTable)
        {
            if (b3x3)
                pkTable->AddAttribute_Matrix3(pcName, bHidden, kDesc.m_afValue);
            else
                pkTable->AddAttribute_Matrix4(pcName, bHidden, kDesc.m_afValue);
        }
        return true;
    }
    case Desc::KIND_VECTOR:
    {
        const uint32_t uiColumns = std::min<uint32_t>(kDesc.m_uiColumns, 4);
        m_uiColumns = uiColumns;
        m_uiElementCount = uiColumns;
        bool bAllOrdered = true, bAnyBelow = false;
        for (uint32_t i = 0; i < uiColumns; ++i)
        {
            bAllOrdered = bAllOrdered && !(kDesc.m_afMin[i] > kDesc.m_afMax[i]);
            bAnyBelow = bAnyBelow || kDesc.m_afMin[i] < kDesc.m_afMax[i];
        }
        const float* pfMin = (bAllOrdered && bAnyBelow) ? kDesc.m_afMin : nullptr;
        const float* pfMax = pfMin ? kDesc.m_afMax : nullptr;
        if (kDesc.m_bColor)
        {
            if (m_bGlobal)
                Register(10, uiColumns * 4, kDesc.m_afValue);
            else if (pkTable)
                pkTable->AddAttribute_Color(pcName, bHidden, uiColumns == 3 ? 3 : 4,
                                            kDesc.m_afValue, pfMin, pfMax);
        }
        else
        {
            const uint32_t uiType = uiColumns == 2 ? 5 : uiColumns == 3 ? 6 : 7;
            const uint32_t uiBytes = uiColumns == 2 ? 8 : uiColumns == 3 ? 12 : 16;
            if (m_bGlobal)
                Register(uiType, uiBytes, kDesc.m_afValue);
            else if (pkTable)
                pkTable->AddAttribute_Point(pcName, bHidden,
                                            uiColumns == 2 || uiColumns == 3 ? uiColumns : 4,
                                            kDesc.m_afValue, pfMin, pfMax);
        }
        return true;
    }
    case Desc::KIND_FLOAT:
    {
        const bool bRange = kDesc.m_fMin != kDesc.m_fMax;
        if (m_bGlobal)
            Register(4, 4, &kDesc.m_fValue);
        else if (pkTable)
            pkTable->AddAttribute_Float(pcName, bHidden, kDesc.m_fValue,
                                        bRange ? &kDesc.m_fMin : nullptr,
                                        bRange ? &kDesc.m_fMax : nullptr);
        return true;
    }
    case Desc::KIND_BOOL:
    {
        if (m_bGlobal)
        {
            const uint8_t ucValue = kDesc.m_bValue ? 1 : 0;
            Register(1, 1, &ucValue);
        }
        else if (pkTable)
            pkTable->AddAttribute_Bool(pcName, bHidden, kDesc.m_bValue);
        return true;
    }
    case Desc::KIND_INTEGER:
    {
        const bool bRange = kDesc.m_iMin != kDesc.m_iMax;
        const uint32_t uiMin = uint32_t(kDesc.m_iMin), uiMax = uint32_t(kDesc.m_iMax);
        if (m_bGlobal)
            Register(3, 4, &kDesc.m_iValue);
        else if (pkTable)
            pkTable->AddAttribute_UnsignedInt(pcName, bHidden, uint32_t(kDesc.m_iValue),
                                              bRange ? &uiMin : nullptr, bRange ? &uiMax : nullptr);
        return true;
    }
    case Desc::KIND_TEXTURE:
    {
        m_uiElementCount = 1;
        if (m_bGlobal)
        {
            // The pointer itself is the value; nothing reads it back for textures.
            IDirect3DBaseTexture9* pkDefault = kDesc.m_pkDefaultTexture;
            Register(11, sizeof(pkDefault), &pkDefault);
        }
        m_iWidth = kDesc.m_iWidth;
        m_iHeight = kDesc.m_iHeight;
        m_iDepth = kDesc.m_iDepth;
        if (!kDesc.m_kMapName.empty())
        {
            m_uiMapIndex = kDesc.m_iMapIndex < 0 ? 0u : uint32_t(kDesc.m_iMapIndex);
            m_uiMapCode = MapCode(kDesc.m_kMapName.c_str(), m_uiMapIndex);
            if ((m_uiMapCode & MAP_SHADER) && pkTable)
                pkTable->AddAttribute_Texture(pcName, bHidden, m_uiMapIndex,
                                              kDesc.m_kFileName.c_str());
            return true;
        }
        if (!kDesc.m_kFileName.empty())
        {
            m_kTextureSource = kDesc.m_kFileName;
            m_uiTextureType = kDesc.m_uiTextureType;
            return true;
        }
        if (!kDesc.m_kFunction.empty())
        {
            m_kTextureSource = kDesc.m_kFunction;
            m_kTarget = kDesc.m_kTarget.empty() ? "tx_1_0" : kDesc.m_kTarget;
            m_uiTextureType = kDesc.m_uiTextureType;
            return true;
        }
        return false;
    }
    case Desc::KIND_PREDEFINED:
        m_uiElementCount = 1;
        m_uiPredefinedElements = kDesc.m_uiElementCount;
        m_uiPredefinedId = kDesc.m_uiPredefinedId;
        m_uiMapIndex = kDesc.m_iMapIndex < 0 ? 0u : uint32_t(kDesc.m_iMapIndex);
        return true;
    default:
        return false;
    }
}

void NiD3DXEffectParameter::LoadTexture()
{
    if (m_uiKind != Desc::KIND_TEXTURE || m_uiMapCode != 0 || m_pkTexture || !m_kTarget.empty() ||
        m_kTextureSource.empty())
        return;
    NiDX9Renderer* pkRenderer = CurrentRenderer();
    IDirect3DDevice9* pkDevice = pkRenderer ? pkRenderer->GetD3DDevice() : nullptr;
    if (!pkDevice)
        return;
    auto Size = [](int32_t iSize) { return iSize < 0 ? D3DX_DEFAULT : uint32_t(iSize); };
    if (m_uiTextureType == Desc::TEXTURE_2D)
    {
        IDirect3DTexture9* pkTexture = nullptr;
        if (SUCCEEDED(D3DXCreateTextureFromFileEx(pkDevice, m_kTextureSource.c_str(),
                                                  Size(m_iWidth), Size(m_iHeight), D3DX_DEFAULT, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 0, nullptr, nullptr, &pkTexture)))
            m_pkTexture = pkTexture;
        return;
    }
    // Cube and volume textures are made from the file's bytes at the file's own size.
    std::vector<uint8_t> kBytes;
    if ((m_uiTextureType != Desc::TEXTURE_CUBE && m_uiTextureType != Desc::TEXTURE_VOLUME) ||
        !ReadWholeFile(m_kTextureSource, kBytes))
        return;
    if (m_uiTextureType == Desc::TEXTURE_CUBE)
    {
        IDirect3DCubeTexture9* pkCube = nullptr;
        if (SUCCEEDED(D3DXCreateCubeTextureFromFileInMemory(pkDevice, kBytes.data(),
                                                            uint32_t(kBytes.size()), &pkCube)))
            m_pkTexture = pkCube;
    }
    else
    {
        IDirect3DVolumeTexture9* pkVolume = nullptr;
        if (SUCCEEDED(D3DXCreateVolumeTextureFromFileInMemory(pkDevice, kBytes.data(),
                                                              uint32_t(kBytes.size()), &pkVolume)))
            m_pkTexture = pkVolume;
    }
}

IDirect3DBaseTexture9*
NiD3DXEffectParameter::ResolveTextureMap(const NiTexturingProperty* pkTexturing, uint32_t uiMapCode)
{
    if (!pkTexturing)
        return nullptr;
    const uint32_t uiIndex = uiMapCode & 0xFFFF;
    NiTexturingProperty::Map* pkMap = nullptr;
    if (uiMapCode & MAP_DECAL)
    {
        const uint32_t uiMaps = pkTexturing->GetMapArraySize();
        if (uiMaps > 6 && uiIndex < uiMaps - 6)
            pkMap = pkTexturing->GetMap(6 + uiIndex);
    }
    else if (uiMapCode & MAP_SHADER)
    {
        if (uiIndex < pkTexturing->GetShaderMapCount())
            pkMap = pkTexturing->GetShaderMap(uiIndex);
    }
    else
    {
        const uint32_t uiKind = (uiMapCode >> 20) & 0xF;
        if (uiKind >= 2 && uiKind <= 7)
            pkMap = pkTexturing->GetMap(uiKind - 2);
    }
    NiTexture* pkTexture = pkMap ? pkMap->GetTexture() : nullptr;
    NiDX9Renderer* pkRenderer = CurrentRenderer();
    NiDX9TexturePreparer* pkPreparer = pkRenderer ? pkRenderer->GetTexturePreparer() : nullptr;
    if (!pkTexture || !pkPreparer)
        return nullptr;
    bool bChanged = false, bMultiLevel = false;
    return pkPreparer->PrepareTexture(pkTexture, bChanged, bMultiLevel);
}

bool NiD3DXEffectParameter::IsColumnsClass(ID3DXEffect* pkEffect) const
{
    D3DXPARAMETER_DESC kDesc{};
    return SUCCEEDED(pkEffect->GetParameterDesc(m_hParameter, &kDesc)) &&
           kDesc.Class == D3DXPC_MATRIX_COLUMNS;
}

bool NiD3DXEffectParameter::SetBuiltMatrix(ID3DXEffect* pkEffect, const float* pfData,
                                           uint32_t uiFloats)
{
    float m[16] = {};
    if (m_uiColumns == 3)
    {
        const uint32_t uiRows = m_uiRows == 3 ? 3 : 4;
        if (uiFloats < uiRows * 3)
            return false;
        for (uint32_t r = 0; r < uiRows; ++r)
            for (uint32_t c = 0; c < 3; ++c)
                m[r * 4 + c] = pfData[r * 3 + c];
    }
    else
    {
        if (uiFloats < 12)
            return false;
        std::memcpy(m, pfData, 12 * sizeof(float));
    }
    m[15] = 1.0f;
    const D3DMATRIX* pkMatrix = reinterpret_cast<const D3DMATRIX*>(m);
    return SUCCEEDED(IsColumnsClass(pkEffect) ? pkEffect->SetMatrixTranspose(m_hParameter, pkMatrix)
                                              : pkEffect->SetMatrix(m_hParameter, pkMatrix));
}

bool NiD3DXEffectParameter::SetGlobal(ID3DXEffect* pkEffect)
{
    uint32_t uiSize = 0;
    const void* pvData = nullptr;
    if (!NiD3DShaderFactory::GetGlobalShaderConstant(m_kName.c_str(), uiSize, pvData) || !pvData)
        return false;
    const float* pfData = static_cast<const float*>(pvData);
    switch (m_uiKind)
    {
    case Desc::KIND_MATRIX:
    {
        D3DXPARAMETER_DESC kDesc{};
        if (FAILED(pkEffect->GetParameterDesc(m_hParameter, &kDesc)))
            return false;
        const bool bColumns = kDesc.Class == D3DXPC_MATRIX_COLUMNS;
        if (uiSize > 127 && kDesc.Rows == 4 && kDesc.Columns == 4)
        {
            const D3DMATRIX* pkMatrices = static_cast<const D3DMATRIX*>(pvData);
            return SUCCEEDED(
                bColumns ? pkEffect->SetMatrixTransposeArray(m_hParameter, pkMatrices, uiSize / 64)
                         : pkEffect->SetMatrixArray(m_hParameter, pkMatrices, uiSize / 64));
        }
        if (uiSize == 64)
        {
            const D3DMATRIX* pkMatrix = static_cast<const D3DMATRIX*>(pvData);
            return SUCCEEDED(bColumns ? pkEffect->SetMatrixTranspose(m_hParameter, pkMatrix)
                                      : pkEffect->SetMatrix(m_hParameter, pkMatrix));
        }
        return SetBuiltMatrix(pkEffect, pfData, uiSize / 4);
    }
    case Desc::KIND_VECTOR:
    {
        if (uiSize > 31)
            return SUCCEEDED(pkEffect->SetVectorArray(
                m_hParameter, static_cast<const D3DXVECTOR4*>(pvData), uiSize / 16));
        float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (uiSize == 8 || uiSize == 12)
            std::memcpy(v, pfData, uiSize);
        else if (uiSize >= 16)
            std::memcpy(v, pfData, 16);
        else
            return false; // too few bytes for a vector
        return SUCCEEDED(pkEffect->SetVector(m_hParameter, reinterpret_cast<D3DXVECTOR4*>(v)));
    }
    case Desc::KIND_FLOAT:
        if (uiSize / 4 > 1)
            return SUCCEEDED(pkEffect->SetFloatArray(m_hParameter, pfData, uiSize / 4));
        if (uiSize == 4)
            return SUCCEEDED(pkEffect->SetFloat(m_hParameter, pfData[0]));
        return false;
    case Desc::KIND_BOOL:
        if (uiSize / 4 > 1)
            return SUCCEEDED(pkEffect->SetBoolArray(
                m_hParameter, static_cast<const int32_t*>(pvData), uiSize / 4));
        if (uiSize == 1)
            return SUCCEEDED(
                pkEffect->SetBool(m_hParameter, *static_cast<const uint8_t*>(pvData) != 0));
        return false;
    case Desc::KIND_INTEGER:
        if (uiSize == 4)
            return SUCCEEDED(pkEffect->SetInt(m_hParameter, *static_cast<const int32_t*>(pvData)));
        return false;
    default:
        return false;
    }
}

bool NiD3DXEffectParameter::SetFromExtraData(ID3DXEffect* pkEffect, NiGeometry* pkGeometry)
{
    NiExtraData* pkExtra = pkGeometry->GetExtraData(m_kName.c_str());
    if (!pkExtra)
        return false;
    switch (m_uiKind)
    {
    case Desc::KIND_MATRIX:
    {
        auto* pkFloats = NiDynamicCast(NiFloatsExtraData, pkExtra);
        if (!pkFloats || !pkFloats->GetArray())
            return false;
        if (pkFloats->GetCount() == 16)
        {
            const D3DMATRIX* pkMatrix = reinterpret_cast<const D3DMATRIX*>(pkFloats->GetArray());
            return SUCCEEDED(IsColumnsClass(pkEffect)
                                 ? pkEffect->SetMatrixTranspose(m_hParameter, pkMatrix)
                                 : pkEffect->SetMatrix(m_hParameter, pkMatrix));
        }
        return SetBuiltMatrix(pkEffect, pkFloats->GetArray(), pkFloats->GetCount());
    }
    case Desc::KIND_VECTOR:
    {
        float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (auto* pkFloats = NiDynamicCast(NiFloatsExtraData, pkExtra))
        {
            const uint32_t uiCount = pkFloats->GetCount();
            if (!pkFloats->GetArray() || uiCount < 2)
                return false;
            std::memcpy(v, pkFloats->GetArray(), std::min<uint32_t>(uiCount, 4) * sizeof(float));
        }
        else if (auto* pkColor = NiDynamicCast(NiColorExtraData, pkExtra))
        {
            const NiColorA& kColor = pkColor->GetValue();
            v[0] = kColor.r;
            v[1] = kColor.g;
            v[2] = kColor.b;
            v[3] = m_uiColumns == 3 ? 1.0f : kColor.a;
        }
        else
            return false; // no vector value in other extra data
        return SUCCEEDED(pkEffect->SetVector(m_hParameter, reinterpret_cast<D3DXVECTOR4*>(v)));
    }
    case Desc::KIND_FLOAT:
        if (auto* pkFloat = NiDynamicCast(NiFloatExtraData, pkExtra))
            return SUCCEEDED(pkEffect->SetFloat(m_hParameter, pkFloat->GetValue()));
        return false;
    case Desc::KIND_BOOL:
        if (auto* pkBool = NiDynamicCast(NiBooleanExtraData, pkExtra))
            return SUCCEEDED(pkEffect->SetBool(m_hParameter, pkBool->GetValue()));
        return false;
    case Desc::KIND_INTEGER:
        if (auto* pkInteger = NiDynamicCast(NiIntegerExtraData, pkExtra))
            return SUCCEEDED(pkEffect->SetInt(m_hParameter, pkInteger->GetValue()));
        return false;
    default:
        return false;
    }
}

bool NiD3DXEffectParameter::SetParameter(ID3DXEffect* pkEffect, NiGeometry* pkGeometry,
                                         NiSkinInstance* pkSkin, const Partition* pkPartition,
                                         NiGeometryBufferData*, const RenderPropertyState* pkState,
                                         const DynamicEffectSet*, const SpatialTransform&,
                                         const BoundingSphere&, uint32_t)
{
    if (!pkEffect)
        return false;
    if (m_uiPredefinedId)
        return EvaluatePredefined(pkEffect, pkGeometry, pkSkin, pkPartition, pkState);
    if (m_uiMapCode)
    {
        IDirect3DBaseTexture9* pkTexture = ResolveTextureMap(Texturing(pkState), m_uiMapCode);
        return pkTexture && SUCCEEDED(pkEffect->SetTexture(m_hParameter, pkTexture));
    }
    if (m_uiKind == Desc::KIND_NONE)
        return false;
    if (m_uiKind == Desc::KIND_TEXTURE)
    {
        LoadTexture();
        return m_pkTexture && SUCCEEDED(pkEffect->SetTexture(m_hParameter, m_pkTexture));
    }
    if (!pkGeometry)
        return false;
    if (m_bGlobal)
        return SetGlobal(pkEffect);
    return SetFromExtraData(pkEffect, pkGeometry);
}

bool NiD3DXEffectParameter::SetBonePalette(ID3DXEffect* pkEffect, NiSkinInstance* pkSkin,
                                           const Partition* pkPartition)
{
    if (!pkSkin || !pkPartition)
        return true;
    const NiDX9BoneMatrixCache* pkCache = NiDX9BoneMatrixCache::Get(pkSkin);
    if (!pkCache || !pkCache->m_pfMatrices)
        return false;
    const uint32_t uiBones = pkPartition->m_usBones;
    if (uiBones && !pkPartition->m_pusBones)
        return false;
    // A partition with more bones than the palette holds still fits the scratch array; only
    // as many matrices as the palette has are set.
    const uint32_t uiWanted = std::max(m_uiPredefinedElements, uiBones);
    if (g_uiBoneCapacity < uiWanted)
    {
        g_pkBones.reset(new D3DMATRIX[uiWanted]);
        g_uiBoneCapacity = uiWanted;
    }
    const bool bThreeRows = m_uiPredefinedId == 33 || m_uiPredefinedId == 35;
    const uint32_t uiCacheFloats = pkCache->GetFloatsPerBone();
    for (uint32_t j = 0; j < uiBones; ++j)
    {
        const float* pfSource = pkCache->GetBone(pkPartition->m_pusBones[j]);
        if (!pfSource)
            return false; // a bone index beyond the cache
        float* pfDest = reinterpret_cast<float*>(&g_pkBones[j]);
        const uint32_t uiFloats = std::min(bThreeRows ? 12u : 16u, uiCacheFloats);
        std::memcpy(pfDest, pfSource, uiFloats * sizeof(float));
        if (uiFloats < 16)
        {
            pfDest[12] = pfDest[13] = pfDest[14] = 0.0f;
            pfDest[15] = 1.0f;
        }
    }
    const uint32_t uiSet = std::min(uiBones, m_uiPredefinedElements);
    return SUCCEEDED(pkEffect->SetMatrixTransposeArray(m_hParameter, g_pkBones.get(), uiSet));
}

bool NiD3DXEffectParameter::EvaluatePredefined(ID3DXEffect* pkEffect, NiGeometry* pkGeometry,
                                               NiSkinInstance* pkSkin, const Partition* pkPartition,
                                               const RenderPropertyState* pkState)
{
    const uint32_t uiId = m_uiPredefinedId;
    if ((uiId >= 1 && uiId <= 32) || (uiId >= 37 && uiId <= 68))
    {
        D3DMATRIX kMatrix;
        D3DXMatrixIdentity(&kMatrix);
        const NiTexturingProperty* pkTexturing = Texturing(pkState);
        const bool bDecal = uiId >= 61 && uiId <= 64;
        if (bDecal && (!pkTexturing || m_uiMapIndex >= pkTexturing->GetDecalMapCount()))
        {
            // A decal the property does not have: the identity.
        }
        else if (!NiD3DVertexConstantMap::ComputePredefinedMatrix(
                     CurrentRenderer(), uiId, m_uiMapIndex, pkSkin, pkState,
                     reinterpret_cast<float*>(&kMatrix)))
            return true; // nothing to set (no skin for the skin matrices)
        return SUCCEEDED(IsTransposedId(uiId) ? pkEffect->SetMatrixTranspose(m_hParameter, &kMatrix)
                                              : pkEffect->SetMatrix(m_hParameter, &kMatrix));
    }
    if (uiId >= 33 && uiId <= 36)
        return SetBonePalette(pkEffect, pkSkin, pkPartition);
    if (uiId >= 73 && uiId <= 77)
    {
        const NiMaterialProperty* pkMaterial =
            pkState
                ? static_cast<const NiMaterialProperty*>(pkState->GetProperty(NiProperty::MATERIAL))
                : nullptr;
        if (!pkMaterial)
            return true;
        if (uiId == 77)
            return SUCCEEDED(pkEffect->SetFloat(m_hParameter, pkMaterial->GetShininess()));
        const NiColor& kColor = uiId == 73   ? pkMaterial->GetDiffuseColor()
                                : uiId == 74 ? pkMaterial->GetAmbientColor()
                                : uiId == 75 ? pkMaterial->GetSpecularColor()
                                             : pkMaterial->GetEmittance();
        const D3DXVECTOR4 kValue = {kColor.r, kColor.g, kColor.b, pkMaterial->GetAlpha()};
        return SUCCEEDED(pkEffect->SetVector(m_hParameter, &kValue));
    }
    if (uiId == 80 || uiId == 81)
    {
        const float* pfTable = uiId == 80 ? NiD3DShaderConstantTables::kTaylorSin
                                          : NiD3DShaderConstantTables::kTaylorCos;
        return SUCCEEDED(
            pkEffect->SetVector(m_hParameter, reinterpret_cast<const D3DXVECTOR4*>(pfTable)));
    }
    if (uiId >= 82 && uiId <= 86)
    {
        NiExtraData* pkExtra = pkGeometry ? pkGeometry->GetExtraData("VAV_UpdateTime") : nullptr;
        auto* pkTime = pkExtra ? NiDynamicCast(NiFloatExtraData, pkExtra) : nullptr;
        if (!pkTime)
            return false;
        const float t = pkTime->GetValue();
        switch (uiId)
        {
        case 82:
            return SUCCEEDED(pkEffect->SetFloat(m_hParameter, t));
        case 83:
            return SUCCEEDED(pkEffect->SetFloat(m_hParameter, std::sin(t)));
        case 84:
            return SUCCEEDED(pkEffect->SetFloat(m_hParameter, std::cos(t)));
        case 85:
            return SUCCEEDED(pkEffect->SetFloat(m_hParameter, std::tan(t)));
        default:
        {
            const D3DXVECTOR4 kValue = {t, std::sin(t), std::cos(t), std::tan(t)};
            return SUCCEEDED(pkEffect->SetVector(m_hParameter, &kValue));
        }
        }
    }
    return true; // lights, eye and the rest: nothing to set
}
