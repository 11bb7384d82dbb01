/*
 * Turns the names of engine values into numeric ids and, when a shader is set up to draw, the ids
 * into vertex shader constants. SetupDefinedEntry has to run first: it looks up the entry's key
 * and stores the id, on which SetDefinedConstant and EvaluateDefinedOperand later branch. The
 * former uploads a value through the shader program, the latter hands it back to the caller.
 * ComputePredefinedMatrix builds the camera, skin and texture matrices and reads inverse and
 * transpose from an id's position in its range, so the numbers in kVertexTable are part of the
 * logic.
 */
#include "engine/dx9/NiD3DVertexConstantMap.h"

#include "engine/dx9/NiD3DShaderConstantTables.h"
#include "engine/dx9/NiD3DShaderProgram.h"
#include "engine/dx9/NiDX9BoneMatrixCache.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/RenderPropertyState.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DXMath.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

using namespace platform;
typedef NiD3DShaderConstantMapEntry Entry;

// The bit patterns fix exactly which floats are stored, with no decimal rounding. The tables have
// static storage, so the pointers SetupDefinedEntry passes on stay valid while the program runs.
const float NiD3DShaderConstantTables::kTaylorSin[4] = {1.0f, std::bit_cast<float>(0xBE257EB5u),
                                                        std::bit_cast<float>(0x3C088865u),
                                                        std::bit_cast<float>(0xB9500C47u)};
const float NiD3DShaderConstantTables::kTaylorCos[4] = {-0.5f, std::bit_cast<float>(0xBD2AAAAAu),
                                                        std::bit_cast<float>(0xBAB60B61u),
                                                        std::bit_cast<float>(0x37D00D01u)};

namespace
{
// One name and its id. Ids cannot be renumbered freely: 1 to 24 alternate plain and inverse, with
// the transposed forms from 13 on, while 25 to 32 and 37 to 68 run in fours (plain, inverse,
// transpose, both). The code below decodes them by division and remainder.
struct Mapping
{
    const char* m_pcKey;
    uint32_t m_uiId;
};

// The vertex map's engine values (107 keys; several share an id).
const Mapping kVertexTable[] = {
    {"Invalid", 0},
    {"Proj", 1},
    {"Projection", 1},
    {"InvProj", 2},
    {"InvProjection", 2},
    {"View", 3},
    {"InvView", 4},
    {"World", 5},
    {"InvWorld", 6},
    {"WorldView", 7},
    {"InvWorldView", 8},
    {"ViewProj", 9},
    {"ViewProjection", 9},
    {"InvViewProj", 10},
    {"InvViewProjection", 10},
    {"WorldViewProj", 11},
    {"WorldViewProjection", 11},
    {"InvWorldViewProj", 12},
    {"InvWorldViewProjection", 12},
    {"ProjTranspose", 13},
    {"ProjectionTranspose", 13},
    {"InvProjTranspose", 14},
    {"InvProjectionTranspose", 14},
    {"ViewTranspose", 15},
    {"InvViewTranspose", 16},
    {"WorldTranspose", 17},
    {"InvWorldTranspose", 18},
    {"WorldViewTranspose", 19},
    {"InvWorldViewTranspose", 20},
    {"ViewProjTranspose", 21},
    {"ViewProjectionTranspose", 21},
    {"InvViewProjTranspose", 22},
    {"InvViewProjectionTranspose", 22},
    {"WorldViewProjTranspose", 23},
    {"WorldViewProjectionTranspose", 23},
    {"InvWorldViewProjTranspose", 24},
    {"InvWorldViewProjectionTranspose", 24},
    {"SkinWorldView", 25},
    {"InvSkinWorldView", 26},
    {"SkinWorldViewTranspose", 27},
    {"InvSkinWorldViewTranspose", 28},
    {"SkinWorldViewProj", 29},
    {"SkinWorldViewProjection", 29},
    {"InvSkinWorldViewProj", 30},
    {"InvSkinWorldViewProjection", 30},
    {"SkinWorldViewProjTranspose", 31},
    {"SkinWorldViewProjectionTranspose", 31},
    {"InvSkinWorldViewProjTranspose", 32},
    {"InvSkinWorldViewProjectionTranspose", 32},
    {"BoneMatrix3", 33},
    {"BoneMatrix4", 34},
    {"SkinBoneMatrix3", 35},
    {"SkinBoneMatrix4", 36},
    {"TexTransformBase", 37},
    {"InvTexTransformBase", 38},
    {"TexTransformBaseTranspose", 39},
    {"InvTexTransformBaseTranspose", 40},
    {"TexTransformDark", 41},
    {"InvTexTransformDark", 42},
    {"TexTransformDarkTranspose", 43},
    {"InvTexTransformDarkTranspose", 44},
    {"TexTransformDetail", 45},
    {"InvTexTransformDetail", 46},
    {"TexTransformDetailTranspose", 47},
    {"InvTexTransformDetailTranspose", 48},
    {"TexTransformGloss", 49},
    {"InvTexTransformGloss", 50},
    {"TexTransformGlossTranspose", 51},
    {"InvTexTransformGlossTranspose", 52},
    {"TexTransformGlow", 53},
    {"InvTexTransformGlow", 54},
    {"TexTransformGlowTranspose", 55},
    {"InvTexTransformGlowTranspose", 56},
    {"TexTransformBump", 57},
    {"InvTexTransformBump", 58},
    {"TexTransformBumpTranspose", 59},
    {"InvTexTransformBumpTranspose", 60},
    {"TexTransformDecal", 61},
    {"InvTexTransformDecal", 62},
    {"TexTransformDecalTranspose", 63},
    {"InvTexTransformDecalTranspose", 64},
    {"TexTransformShader", 65},
    {"InvTexTransformShader", 66},
    {"TexTransformShaderTranspose", 67},
    {"InvTexTransformShaderTranspose", 68},
    {"LightPosWS", 69},
    {"LightDirWS", 70},
    {"LightPosOS", 71},
    {"LightDirOS", 72},
    {"MaterialDiffuse", 73},
    {"Diffuse", 73},
    {"MaterialAmbient", 74},
    {"Ambient", 74},
    {"MaterialSpecular", 75},
    {"Specular", 75},
    {"MaterialEmissive", 76},
    {"MaterialPower", 77},
    {"SpecularPower", 77},
    {"EyePos", 78},
    {"EyeDir", 79},
    {"TaylorSin", 80},
    {"TaylorCos", 81},
    {"time", 82},
    {"sin_time", 83},
    {"cos_time", 84},
    {"tan_time", 85},
    {"time_sin_cos_tan", 86},
};

// Gives the attribute type for an id, or 0 for "Invalid" and ids outside the table. The suffix
// matters only for the camera and texture matrices: "World_3" is a MATRIX3, plain "World" a
// MATRIX4. Bone matrices carry their width in the name, so their id decides.
uint32_t TypeOf(uint32_t uiId, uint32_t uiSuffix)
{
    if ((uiId >= 25 && uiId <= 32) || uiId == 34 || uiId == 36)
        return Entry::ATTRIB_TYPE_MATRIX4;
    if (uiId == 33 || uiId == 35)
        return Entry::ATTRIB_TYPE_MATRIX3;
    if (uiId >= 69 && uiId <= 86)
        return Entry::ATTRIB_TYPE_POINT4;
    if ((uiId >= 1 && uiId <= 24) || (uiId >= 37 && uiId <= 68))
        return uiSuffix == 3 ? Entry::ATTRIB_TYPE_MATRIX3 : Entry::ATTRIB_TYPE_MATRIX4;
    return 0;
}

// Inverse and transpose by the variant (0 plain, 1 inverse, 2 transpose, 3 both).
void Finish(D3DMATRIX& kMatrix, bool bInverse, bool bTranspose)
{
    if (bInverse)
    {
        D3DMATRIX kInverse;
        // D3DXMatrixInverse returns null for a matrix without an inverse; the matrix then stays as
        // it was, and a requested transpose is still applied.
        if (D3DXMatrixInverse(&kInverse, nullptr, &kMatrix))
            kMatrix = kInverse;
    }
    if (bTranspose)
    {
        D3DMATRIX kTransposed;
        D3DXMatrixTranspose(&kTransposed, &kMatrix);
        kMatrix = kTransposed;
    }
}

// The 4 x 4 form of a texture transform's 3 x 3 matrix A (rows applied to (u, v, 1)); with
// bInverse, of the inverse of the affine map A describes (identity when it has none).
void TextureMatrix(const float* pfA, bool bInverse, float* pfOut)
{
    // Only the first two rows of A are read: u' = a[0]u + a[1]v + a[2] and v' = a[3]u + a[4]v +
    // a[5].
    float a[6] = {pfA[0], pfA[1], pfA[2], pfA[3], pfA[4], pfA[5]};
    if (bInverse)
    {
        const float fDet = a[0] * a[4] - a[1] * a[3];
        // A zero determinant would divide by zero, and an infinite or NaN one would spread through
        // the result, so both fall back to the identity map.
        if (fDet == 0.0f || !std::isfinite(fDet))
        {
            const float afIdentity[6] = {1, 0, 0, 0, 1, 0};
            std::memcpy(a, afIdentity, sizeof(a));
        }
        else
        {
            const float fInv = 1.0f / fDet;
            const float i00 = a[4] * fInv, i01 = -a[1] * fInv;
            const float i10 = -a[3] * fInv, i11 = a[0] * fInv;
            // The inverse has to undo the offset after the scaling. For u' = 2u + 5 and v' = 4v +
            // 6 the determinant is 8, i00 is 0.5, i11 is 0.25, i02 is -2.5 and i12 is -1.5; u' = 7
            // goes back to 3.5 - 2.5 = 1.
            const float i02 = -(i00 * a[2] + i01 * a[5]);
            const float i12 = -(i10 * a[2] + i11 * a[5]);
            const float afInverse[6] = {i00, i01, i02, i10, i11, i12};
            std::memcpy(a, afInverse, sizeof(a));
        }
    }
    std::memset(pfOut, 0, 64);
    // A's rows become columns, because Direct3D multiplies row vectors from the left: u' = u *
    // pfOut[0] + v * pfOut[4] + pfOut[12]. The offsets therefore land in the fourth row.
    pfOut[0] = a[0];
    pfOut[1] = a[3];
    pfOut[4] = a[1];
    pfOut[5] = a[4];
    pfOut[12] = a[2];
    pfOut[13] = a[5];
}
} // namespace

NiD3DVertexConstantMap::NiD3DVertexConstantMap(NiDX9Renderer* pkRenderer)
    : NiD3DShaderConstantMap(pkRenderer)
{
}

// Splits an optional underscore and single digit off the key, then looks up the rest without
// regard to case. "worldview_3" gives id 7 and suffix 3; "BoneMatrix3" has no underscore, so it is
// looked up whole with suffix 4. On an unknown name uiId is untouched, but uiSuffix has been
// written.
bool NiD3DVertexConstantMap::GetPredefinedMapping(const char* pcKey, uint32_t& uiId,
                                                  uint32_t& uiSuffix)
{
    if (!pcKey)
        return false;
    std::string kBase(pcKey);
    uiSuffix = 4;
    const size_t uiLen = kBase.size();
    // isdigit needs the cast, since a negative char is outside the range it accepts.
    if (uiLen >= 2 && kBase[uiLen - 2] == '_' &&
        std::isdigit(static_cast<unsigned char>(kBase[uiLen - 1])))
    {
        uiSuffix = uint32_t(kBase[uiLen - 1] - '0');
        kBase.resize(uiLen - 2);
    }
    for (const Mapping& kRow : kVertexTable)
        if (strcasecmp(kRow.m_pcKey, kBase.c_str()) == 0)
        {
            uiId = kRow.m_uiId;
            return true;
        }
    return false;
}

uint32_t NiD3DVertexConstantMap::GetPredefinedAttributeType(const char* pcKey)
{
    uint32_t uiId = 0, uiSuffix = 4;
    if (!GetPredefinedMapping(pcKey, uiId, uiSuffix) || uiId == 0)
        return 0;
    return TypeOf(uiId, uiSuffix);
}

// Resolves the key once and stores what drawing needs. "Invalid" is in the table, but its id 0 is
// refused like an unknown name.
uint32_t NiD3DVertexConstantMap::SetupDefinedEntry(Entry* pkEntry)
{
    uint32_t uiId = 0, uiSuffix = 4;
    if (!GetPredefinedMapping(pkEntry->GetKey(), uiId, uiSuffix) || uiId == 0)
        return NISHADERERR_INVALIDMAPPING;
    pkEntry->SetAttributeType(Entry::AttributeType(TypeOf(uiId, uiSuffix)));
    // The upper 16 bits of the extra value hold the bone count for bone arrays: 20 bones take 60
    // registers as 3-row matrices and 80 as 4-row ones. The other matrix ids do not use this
    // count.
    const uint32_t uiBones = pkEntry->GetExtra() >> 16;
    if ((uiId >= 1 && uiId <= 24) || (uiId >= 37 && uiId <= 68))
        pkEntry->SetRegisterCount(uiSuffix);
    else if (uiId >= 25 && uiId <= 32)
        pkEntry->SetRegisterCount(4);
    else if (uiId == 33 || uiId == 35)
        pkEntry->SetRegisterCount(3 * uiBones);
    else if (uiId == 34 || uiId == 36)
        pkEntry->SetRegisterCount(4 * uiBones);
    pkEntry->SetInternal(uiId);
    // These two values never change, so their 16 bytes are attached to the entry here and
    // SetDefinedConstant supplies no data for them.
    if (uiId == 80)
        pkEntry->SetData(16, 16, NiD3DShaderConstantTables::kTaylorSin, false);
    else if (uiId == 81)
        pkEntry->SetData(16, 16, NiD3DShaderConstantTables::kTaylorCos, false);
    return NISHADERERR_OK;
}

// Writes 16 floats to pfOut on success and leaves it alone on failure. Bone arrays and vector
// values are refused, as they are not single matrices.
bool NiD3DVertexConstantMap::ComputePredefinedMatrix(const NiDX9Renderer* pkRenderer, uint32_t uiId,
                                                     uint32_t uiExtra, NiSkinInstance* pkSkin,
                                                     const RenderPropertyState* pkState,
                                                     float* pfOut)
{
    D3DMATRIX kMatrix;
    D3DXMatrixIdentity(&kMatrix);
    if (uiId >= 1 && uiId <= 24)
    {
        if (!pkRenderer)
            return false;
        // Folds the transposed half onto the plain one. Id 20 gives 19 % 12 = 7: 7 / 2 = 3 selects
        // world times view, the odd remainder asks for the inverse, and 20 >= 13 for the
        // transpose, which is "InvWorldViewTranspose".
        const uint32_t uiBase = (uiId - 1) % 12;
        const D3DMATRIX& W = pkRenderer->GetD3DWorld();
        const D3DMATRIX& V = pkRenderer->GetD3DView();
        const D3DMATRIX& P = pkRenderer->GetD3DProj();
        switch (uiBase / 2)
        {
        case 0:
            kMatrix = P;
            break;
        case 1:
            kMatrix = V;
            break;
        case 2:
            kMatrix = W;
            break;
        case 3:
            // With row vectors the transform applied first stands on the left, so world comes
            // before view and view before projection.
            D3DXMatrixMultiply(&kMatrix, &W, &V);
            break;
        case 4:
            D3DXMatrixMultiply(&kMatrix, &V, &P);
            break;
        default:
        {
            D3DMATRIX kWV;
            D3DXMatrixMultiply(&kWV, &W, &V);
            D3DXMatrixMultiply(&kMatrix, &kWV, &P);
            break;
        }
        }
        Finish(kMatrix, uiBase % 2 == 1, uiId >= 13);
    }
    else if (uiId >= 25 && uiId <= 32)
    {
        const NiDX9BoneMatrixCache* pkCache = pkSkin ? NiDX9BoneMatrixCache::Get(pkSkin) : nullptr;
        // A skin matrix needs the world matrix kept in the skin's bone cache; without a skin, a
        // cache or that matrix there is nothing to build from.
        if (!pkRenderer || !pkCache || !pkCache->m_spWorld)
            return false;
        // Id 30 gives (30 - 25) % 4 = 1, the inverse, and being at least 29 it also includes the
        // projection.
        const uint32_t uiVariant = (uiId - 25) % 4;
        D3DXMatrixMultiply(&kMatrix, pkCache->m_spWorld.get(), &pkRenderer->GetD3DView());
        if (uiId >= 29)
        {
            D3DMATRIX kSV = kMatrix;
            D3DXMatrixMultiply(&kMatrix, &kSV, &pkRenderer->GetD3DProj());
        }
        Finish(kMatrix, uiVariant == 1 || uiVariant == 3, uiVariant >= 2);
    }
    else if (uiId >= 37 && uiId <= 68)
    {
        // Four ids belong to each map. Id 58 gives 21 / 4 = 5, the bump map, and 21 % 4 = 1, its
        // inverse. Groups 6 and 7 are the decal and shader maps, where uiExtra picks which one.
        const uint32_t uiGroup = (uiId - 37) / 4;
        const uint32_t uiVariant = (uiId - 37) % 4;
        const NiTexturingProperty* pkTexturing =
            pkState ? static_cast<const NiTexturingProperty*>(
                          pkState->GetProperty(NiProperty::TEXTURING))
                    : nullptr;
        NiTexturingProperty::Map* pkMap = nullptr;
        if (pkTexturing)
        {
            if (uiGroup < 6)
                pkMap = pkTexturing->GetMap(uiGroup);
            else if (uiGroup == 6)
                pkMap = pkTexturing->GetDecalMap(uiExtra);
            else
                pkMap = pkTexturing->GetShaderMap(uiExtra);
        }
        NiTexturingProperty::TextureTransform* pkTransform =
            pkMap ? pkMap->GetTextureTransform() : nullptr;
        // Without a property, map or transform the identity set at the start is kept and the call
        // succeeds, so the shader leaves its coordinates as they are.
        if (pkTransform)
        {
            TextureMatrix(pkTransform->GetMatrix(), uiVariant == 1 || uiVariant == 3,
                          reinterpret_cast<float*>(&kMatrix));
            // The inverse was already taken on the 2D map. The 4 x 4 form has columns of zeros and
            // could not be inverted here, so only the transpose is left to do.
            Finish(kMatrix, false, uiVariant >= 2);
        }
    }
    else
        return false;
    std::memcpy(pfOut, &kMatrix, 64);
    return true;
}

bool NiD3DVertexConstantMap::SendToProgram(NiD3DShaderProgram* pkProgram, Entry* pkEntry,
                                           const void* pvData, uint32_t uiCount)
{
    return pkProgram && pkProgram->SetVertexShaderConstant(pkEntry, pvData, uiCount);
}

uint32_t NiD3DVertexConstantMap::SetDefinedConstant(NiD3DShaderProgram* pkProgram, Entry* pkEntry,
                                                    NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                                    const Partition* pkPartition,
                                                    const RenderPropertyState* pkState)
{
    const uint32_t uiId = pkEntry->GetInternal();
    float afValue[16] = {};
    if ((uiId >= 1 && uiId <= 24) || (uiId >= 37 && uiId <= 68) || (uiId >= 25 && uiId <= 32))
    {
        // A matrix that cannot be built is not reported as an error: nothing is sent and the pass
        // goes on.
        if (!ComputeMatrix(uiId, pkEntry->GetExtra(), pkSkin, pkState, afValue))
            return NISHADERERR_OK;
    }
    else if (uiId >= 33 && uiId <= 36)
    {
        const NiDX9BoneMatrixCache* pkCache = pkSkin ? NiDX9BoneMatrixCache::Get(pkSkin) : nullptr;
        if (!pkCache || !pkPartition || !pkCache->m_pfMatrices)
            return NISHADERERR_OK;
        // Bone indices past the cache are not sent.
        for (uint32_t i = 0; i < pkPartition->m_usBones; ++i)
            if (!pkPartition->m_pusBones || pkPartition->m_pusBones[i] >= pkCache->m_uiCapacity)
                return NISHADERERR_SETCONSTANTFAILED;
        // The width per bone comes from the cache's layout, not from the id; anything but 4 counts
        // as 3.
        const uint32_t uiRegisters = pkCache->m_uiRegisters == 4 ? 4 : 3;
        return pkProgram && pkProgram->SetVertexShaderConstantArray(
                                pkEntry, pkCache->m_pfMatrices.get(), pkPartition->m_usBones,
                                uiRegisters, pkPartition->m_pusBones)
                   ? NISHADERERR_OK
                   : NISHADERERR_SETCONSTANTFAILED;
    }
    else if (uiId >= 73 && uiId <= 77)
    {
        // Ids 73 to 77 become 0 to 4, from diffuse to power. As with matrices, a missing value
        // sends nothing and returns OK.
        if (!MaterialValue(uiId - 73, pkState, afValue))
            return NISHADERERR_OK;
    }
    else if (uiId == 80 || uiId == 81)
    {
        // No value is passed, because SetupDefinedEntry has already given the entry its table.
        return SendToProgram(pkProgram, pkEntry, nullptr, 0) ? NISHADERERR_OK
                                                             : NISHADERERR_SETCONSTANTFAILED;
    }
    else if (uiId >= 82 && uiId <= 86)
    {
        float fTime = 0.0f;
        // Unlike a missing matrix or material value, a missing time is reported to the caller.
        if (!GetUpdateTime(pkGeometry, fTime))
            return NISHADERERR_ENTRYNOTFOUND;
        TimeValue(uiId - 82, fTime, afValue);
    }
    else
    {
        return NISHADERERR_OK;
    }
    return SendToProgram(pkProgram, pkEntry, afValue, 0) ? NISHADERERR_OK
                                                         : NISHADERERR_SETCONSTANTFAILED;
}

// Computes a value without uploading it. Matrices go to pfMatrix, material and time values to
// pfVector, and the other buffer is not written. Bone arrays (33 to 36) give false, since they
// span several matrices and have no single result.
bool NiD3DVertexConstantMap::EvaluateDefinedOperand(Entry* pkEntry, NiGeometry* pkGeometry,
                                                    NiSkinInstance* pkSkin,
                                                    const RenderPropertyState* pkState,
                                                    float* pfVector, float* pfMatrix)
{
    const uint32_t uiId = pkEntry->GetInternal();
    if ((uiId >= 1 && uiId <= 32) || (uiId >= 37 && uiId <= 68))
        return ComputeMatrix(uiId, pkEntry->GetExtra(), pkSkin, pkState, pfMatrix);
    if (uiId >= 73 && uiId <= 77)
        return MaterialValue(uiId - 73, pkState, pfVector);
    if (uiId >= 82 && uiId <= 86)
    {
        float fTime = 0.0f;
        if (!GetUpdateTime(pkGeometry, fTime))
            return false;
        TimeValue(uiId - 82, fTime, pfVector);
        return true;
    }
    return false;
}

// Works from the key rather than the stored id, so it also answers for an entry that
// SetupDefinedEntry has not yet handled.
uint32_t NiD3DVertexConstantMap::DefinedOperandType(Entry* pkEntry)
{
    return GetPredefinedAttributeType(pkEntry->GetKey());
}
