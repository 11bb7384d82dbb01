/*
 * Turns one parameter of a D3DX effect into a plain description: its kind, value, limits, UI hints
 * and, for textures, where the image comes from. Build clears the description, reads the D3DX
 * description and branches on type: numeric types are first tried as predefined engine values by
 * semantic, then sorted by class into vector, matrix or scalar, while textures take their source
 * from annotations. Annotation names are matched without regard to case, and those not recognised
 * are ignored. Texture reading also draws on a file-wide counter that numbers unnamed shader maps,
 * so the result depends on which textures were built since the last restart.
 */
#include "engine/shaders/NiD3DXEffectParameterDesc.h"

#include "engine/dx9/NiD3DVertexConstantMap.h"
#include "engine/system/EngineFile.h"
#include "platform/d3dx9/D3DXEffect.h"

#include <cctype>
#include <cstring>
#include <strings.h>

using namespace platform;

namespace
{
// Next number for a shader map that came without an index. It is shared by every description
// built, so the order in which textures are built decides their numbers.
uint32_t g_uiShaderMapCounter = 0;

// Compares without regard to case. A null on either side is never equal, not even to another null,
// which keeps null out of strcasecmp.
bool Same(const char* pcA, const char* pcB)
{
    return pcA && pcB && strcasecmp(pcA, pcB) == 0;
}

// Case-sensitive, so the caller lowers the text first. The size test must come before the compare,
// as the unsigned subtraction would wrap for a text shorter than the tail.
bool EndsWith(const std::string& kText, const char* pcTail)
{
    const size_t uiTail = std::strlen(pcTail);
    return kText.size() >= uiTail && kText.compare(kText.size() - uiTail, uiTail, pcTail) == 0;
}

// The predefined id of a name of the engine's table (0 when there is none).
uint32_t TableId(const char* pcName)
{
    // 0 stands for no match in this file, so an id of 0 from the table would be read as a miss
    // too.
    uint32_t uiId = 0, uiSuffix = 4;
    if (!NiD3DVertexConstantMap::GetPredefinedMapping(pcName, uiId, uiSuffix))
        return 0;
    return uiId;
}

// Copies the text out of the effect. A failed read and an empty annotation both come back as an
// empty string, so callers cannot tell them apart.
std::string ReadString(ID3DXBaseEffect* pkEffect, D3DXHANDLE hAnnotation)
{
    const char* pcText = nullptr;
    if (FAILED(pkEffect->GetString(hAnnotation, &pcText)) || !pcText)
        return std::string();
    return pcText;
}

// Callers here pass -1 as the default, which makes an unreadable number look the same as one that
// was never given.
int32_t ReadInt(ID3DXBaseEffect* pkEffect, D3DXHANDLE hAnnotation, int32_t iDefault)
{
    int32_t iValue = 0;
    return SUCCEEDED(pkEffect->GetInt(hAnnotation, &iValue)) ? iValue : iDefault;
}

// Calls fnEach(name, handle) for every annotation of the object.
template <class F>
void ForEachAnnotation(ID3DXBaseEffect* pkEffect, D3DXHANDLE hObject, uint32_t uiCount, F&& fnEach)
{
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        D3DXHANDLE hAnnotation = pkEffect->GetAnnotation(hObject, i);
        D3DXPARAMETER_DESC kDesc{};
        // An annotation that cannot be described or has no name is skipped, and the walk goes on
        // with the next one. The callback can therefore count on a non-null name.
        if (!hAnnotation || FAILED(pkEffect->GetParameterDesc(hAnnotation, &kDesc)) || !kDesc.Name)
            continue;
        fnEach(kDesc.Name, hAnnotation);
    }
}

// The annotations every kind reads; true when the annotation was one of them.
bool ReadCommon(ID3DXBaseEffect* pkEffect, const char* pcName, D3DXHANDLE h,
                NiD3DXEffectParameterDesc& rkDesc, bool bVector)
{
    // The result tells only that the name was recognised, not that the value could be read: after
    // a failed GetBool the old m_bHidden stays, yet the caller still stops looking at this
    // annotation.
    if (Same(pcName, "desc") || Same(pcName, "description") || Same(pcName, "uihelp"))
        rkDesc.m_kDescription = ReadString(pkEffect, h);
    else if (Same(pcName, "hidden"))
    {
        bool bValue = false;
        if (SUCCEEDED(pkEffect->GetBool(h, &bValue)))
            rkDesc.m_bHidden = bValue;
    }
    else if (Same(pcName, "uiwidget"))
    {
        const std::string kWidget = ReadString(pkEffect, h);
        // The same widget annotation is read differently by kind: on a vector only the colour
        // widgets matter, and elsewhere only "none", which hides the parameter. Other widget names
        // change nothing but still count as handled.
        if (bVector)
        {
            if (Same(kWidget.c_str(), "color") || Same(kWidget.c_str(), "colorswatch"))
                rkDesc.m_bColor = true;
        }
        else if (Same(kWidget.c_str(), "none"))
            rkDesc.m_bHidden = true;
    }
    else
        return false;
    return true;
}

// Annotations are applied in the order of the effect, so the last word on m_bColor wins: a "color"
// of false after a colour widget clears the flag, while the same pair in reverse order leaves it
// set. A limit that cannot be read keeps its default.
void ReadVectorAnnotations(ID3DXBaseEffect* pkEffect, D3DXHANDLE hParameter, uint32_t uiCount,
                           NiD3DXEffectParameterDesc& rkDesc)
{
    ForEachAnnotation(pkEffect, hParameter, uiCount,
                      [&](const char* pcName, D3DXHANDLE h)
                      {
                          if (ReadCommon(pkEffect, pcName, h, rkDesc, true))
                              return;
                          D3DXVECTOR4 kVector{};
                          if (Same(pcName, "color"))
                          {
                              bool bValue = false;
                              if (SUCCEEDED(pkEffect->GetBool(h, &bValue)))
                                  rkDesc.m_bColor = bValue;
                          }
                          else if (Same(pcName, "uitype"))
                          {
                              const std::string kType = ReadString(pkEffect, h);
                              if (Same(kType.c_str(), "color") ||
                                  Same(kType.c_str(), "colorswatch"))
                                  rkDesc.m_bColor = true;
                          }
                          else if ((Same(pcName, "min") || Same(pcName, "uimin")) &&
                                   SUCCEEDED(pkEffect->GetVector(h, &kVector)))
                              std::memcpy(rkDesc.m_afMin, &kVector, sizeof(rkDesc.m_afMin));
                          else if ((Same(pcName, "max") || Same(pcName, "uimax")) &&
                                   SUCCEEDED(pkEffect->GetVector(h, &kVector)))
                              std::memcpy(rkDesc.m_afMax, &kVector, sizeof(rkDesc.m_afMax));
                      });
}

// m_uiKind must be set before the call, since it decides whether a limit is read as float or
// integer. For the bool and texture kinds, limits are ignored.
void ReadScalarAnnotations(ID3DXBaseEffect* pkEffect, D3DXHANDLE hParameter, uint32_t uiCount,
                           NiD3DXEffectParameterDesc& rkDesc)
{
    ForEachAnnotation(pkEffect, hParameter, uiCount,
                      [&](const char* pcName, D3DXHANDLE h)
                      {
                          if (ReadCommon(pkEffect, pcName, h, rkDesc, false))
                              return;
                          const bool bMin = Same(pcName, "min") || Same(pcName, "uimin");
                          const bool bMax = Same(pcName, "max") || Same(pcName, "uimax");
                          if (!bMin && !bMax)
                              return;
                          if (rkDesc.m_uiKind == NiD3DXEffectParameterDesc::KIND_FLOAT)
                          {
                              float fValue = 0.0f;
                              if (SUCCEEDED(pkEffect->GetFloat(h, &fValue)))
                                  (bMin ? rkDesc.m_fMin : rkDesc.m_fMax) = fValue;
                          }
                          else if (rkDesc.m_uiKind == NiD3DXEffectParameterDesc::KIND_INTEGER)
                          {
                              int32_t iValue = 0;
                              if (SUCCEEDED(pkEffect->GetInt(h, &iValue)))
                                  (bMin ? rkDesc.m_iMin : rkDesc.m_iMax) = iValue;
                          }
                      });
}

// Collects the annotations first and decides afterwards, because type, file, function and map name
// may come in any order and the fallbacks depend on which of them are present.
void ReadTextureAnnotations(ID3DXBaseEffect* pkEffect, D3DXHANDLE hParameter, uint32_t uiCount,
                            NiD3DXEffectParameterDesc& rkDesc)
{
    std::string kType;
    // Needed besides kType, whose empty string could also mean an unreadable annotation. A missing
    // type means a 2D texture, while one that is given but is neither "volume" nor "cube" ends as
    // TEXTURE_OTHER.
    bool bTypeGiven = false;
    ForEachAnnotation(pkEffect, hParameter, uiCount,
                      [&](const char* pcName, D3DXHANDLE h)
                      {
                          if (ReadCommon(pkEffect, pcName, h, rkDesc, false))
                              return;
                          if (Same(pcName, "name"))
                              rkDesc.m_kFileName = ReadString(pkEffect, h);
                          else if (Same(pcName, "function"))
                              rkDesc.m_kFunction = ReadString(pkEffect, h);
                          else if (Same(pcName, "target"))
                              rkDesc.m_kTarget = ReadString(pkEffect, h);
                          else if (Same(pcName, "width"))
                              rkDesc.m_iWidth = ReadInt(pkEffect, h, -1);
                          else if (Same(pcName, "height"))
                              rkDesc.m_iHeight = ReadInt(pkEffect, h, -1);
                          else if (Same(pcName, "depth"))
                              rkDesc.m_iDepth = ReadInt(pkEffect, h, -1);
                          else if (Same(pcName, "NTMIndex"))
                              rkDesc.m_iMapIndex = ReadInt(pkEffect, h, -1);
                          else if (Same(pcName, "type"))
                          {
                              kType = ReadString(pkEffect, h);
                              bTypeGiven = true;
                          }
                          else if (Same(pcName, "NTM"))
                              rkDesc.m_kMapName = ReadString(pkEffect, h);
                      });
    if (!bTypeGiven)
        rkDesc.m_uiTextureType = NiD3DXEffectParameterDesc::TEXTURE_2D;
    else if (Same(kType.c_str(), "volume"))
        rkDesc.m_uiTextureType = NiD3DXEffectParameterDesc::TEXTURE_VOLUME;
    else if (Same(kType.c_str(), "cube"))
        rkDesc.m_uiTextureType = NiD3DXEffectParameterDesc::TEXTURE_CUBE;
    else
        rkDesc.m_uiTextureType = NiD3DXEffectParameterDesc::TEXTURE_OTHER;

    // A named file that cannot be read is dropped: the texture then binds to a shader map.
    if (!rkDesc.m_kFileName.empty() && !FileExists(rkDesc.m_kFileName, 0))
        rkDesc.m_kFileName.clear();
    // Only a texture left with neither file nor function gets a default map. A map name given by
    // NTM is kept, so "shader" fills in just when there was none.
    if (rkDesc.m_kFileName.empty() && rkDesc.m_kFunction.empty())
    {
        if (rkDesc.m_kMapName.empty())
            rkDesc.m_kMapName = "shader";
        // Only index -1 draws a number. After a restart, two such textures get 0 and 1; a third
        // with NTMIndex 5 keeps 5 and leaves the counter at 2. Given indices are not reserved, so
        // the counter can later reach 5 as well.
        if (rkDesc.m_kMapName == "shader" && rkDesc.m_iMapIndex == -1)
            rkDesc.m_iMapIndex = int32_t(g_uiShaderMapCounter++);
    }
}
} // namespace

// Makes the next unnumbered shader map number 0. Without this call the numbers run on from the
// textures built before, and building the same texture again gives it a new number.
void NiD3DXEffectParameterDesc::RestartShaderMapNumbering()
{
    g_uiShaderMapCounter = 0;
}

// Tries the semantic as written, then breaks it into base name, inverse and transpose and looks up
// a name put together from these parts. rkDesc is written only on success, which lets Build go on
// with an untouched description after a miss.
bool NiD3DXEffectParameterDesc::LookUpPredefined(const char* pcSemantic, bool bColumnMajor,
                                                 uint32_t uiElements,
                                                 NiD3DXEffectParameterDesc& rkDesc)
{
    if (!pcSemantic || !*pcSemantic)
        return false;
    // A name the table knows as it stands is taken at once, and bColumnMajor then plays no part.
    // This also finds a name that merely happens to end in "i" or "it" before those letters could
    // be cut off as a suffix.
    uint32_t uiId = TableId(pcSemantic);
    if (uiId == 0)
    {
        std::string kBase(pcSemantic);
        // The cast is needed because tolower is undefined for negative values, which a plain char
        // may hold.
        for (char& c : kBase)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        bool bInverse = false, bTranspose = false;
        // The transpose tail is cut first because it stands outermost: "worldinversetranspose"
        // becomes "worldinverse" here and "world" in the next step. Each size limit is one more
        // than the tail, so at least one letter of the base name remains.
        if (kBase.size() >= 3 && EndsWith(kBase, "it"))
        {
            kBase.resize(kBase.size() - 2);
            bInverse = bTranspose = true;
        }
        else if (kBase.size() >= 6 && EndsWith(kBase, "trans"))
        {
            kBase.resize(kBase.size() - 5);
            bTranspose = true;
        }
        else if (kBase.size() >= 10 && EndsWith(kBase, "transpose"))
        {
            kBase.resize(kBase.size() - 9);
            bTranspose = true;
        }
        // Inverse may be a prefix, a single "i" or the full word. Only one form is removed, and
        // bInverse may already be true from an "it" tail.
        if (kBase.size() >= 4 && kBase.compare(0, 3, "inv") == 0)
        {
            kBase.erase(0, 3);
            bInverse = true;
        }
        else if (kBase.size() >= 2 && EndsWith(kBase, "i"))
        {
            kBase.resize(kBase.size() - 1);
            bInverse = true;
        }
        else if (kBase.size() >= 8 && EndsWith(kBase, "inverse"))
        {
            kBase.resize(kBase.size() - 7);
            bInverse = true;
        }
        // A column-major parameter flips the transpose wish. For "WorldInverseTranspose" a
        // row-major parameter asks the table for "InvworldTranspose", while a column-major one
        // asks for "Invworld". A plain "World" that missed the direct lookup becomes
        // "worldTranspose" when column-major.
        const bool bWantTransposed = bTranspose != bColumnMajor;
        const std::string kName =
            (bInverse ? "Inv" : "") + kBase + (bWantTransposed ? "Transpose" : "");
        uiId = TableId(kName.c_str());
        if (uiId == 0)
            return false;
    }
    rkDesc.m_uiKind = KIND_PREDEFINED;
    rkDesc.m_kSemantic = pcSemantic;
    rkDesc.m_uiPredefinedId = uiId;
    // Ids 33 to 36 are the bone palettes, the same range IsBonePalette tests, and the only
    // predefined values here that keep the array size of the effect.
    rkDesc.m_uiElementCount = (uiId >= 33 && uiId <= 36) ? uiElements : 1;
    return true;
}

// Counts the top-level parameters, as the null parent handle asks for. When there is no parameter
// at that index the result is false and rkDesc keeps its old content, unlike in Build, which
// clears it first.
bool NiD3DXEffectParameterDesc::BuildAt(ID3DXBaseEffect* pkEffect, uint32_t uiIndex,
                                        NiD3DXEffectParameterDesc& rkDesc)
{
    if (!pkEffect)
        return false;
    D3DXHANDLE hParameter = pkEffect->GetParameter(nullptr, uiIndex);
    return hParameter && Build(pkEffect, hParameter, rkDesc);
}

// Whatever rkDesc held is lost, even on failure: each path that returns false does so before
// writing a field, so the caller then sees a default description.
bool NiD3DXEffectParameterDesc::Build(ID3DXBaseEffect* pkEffect, D3DXHANDLE hParameter,
                                      NiD3DXEffectParameterDesc& rkDesc)
{
    rkDesc = NiD3DXEffectParameterDesc();
    D3DXPARAMETER_DESC kDesc{};
    if (!pkEffect || !hParameter || FAILED(pkEffect->GetParameterDesc(hParameter, &kDesc)) ||
        !kDesc.Name)
        return false;
    // Semantic is null when the effect gives none; the empty string lets the comparisons below do
    // without null checks.
    const char* pcSemantic = kDesc.Semantic ? kDesc.Semantic : "";

    switch (kDesc.Type)
    {
    case D3DXPT_BOOL:
    case D3DXPT_INT:
    case D3DXPT_FLOAT:
    {
        if (Same(pcSemantic, "StandardsGlobal"))
            return false;
        // These two words must match in exact case. Any other spelling, such as "global", is
        // looked up as a predefined name and, if the table does not know it, is described by its
        // class with m_bGlobal false.
        const bool bGlobal = std::strcmp(pcSemantic, "GLOBAL") == 0;
        const bool bAttribute = std::strcmp(pcSemantic, "ATTRIBUTE") == 0;
        // A semantic without a match is no error: the parameter falls through and is described by
        // its class below.
        if (!bGlobal && !bAttribute && *pcSemantic &&
            LookUpPredefined(pcSemantic, kDesc.Class == D3DXPC_MATRIX_COLUMNS, kDesc.Elements,
                             rkDesc))
        {
            ForEachAnnotation(pkEffect, hParameter, kDesc.Annotations,
                              [&](const char* pcName, D3DXHANDLE h)
                              {
                                  // Of the annotations on a predefined value only the index is
                                  // read; descriptions, limits and UI hints are passed over.
                                  if (Same(pcName, "NTMIndex"))
                                      rkDesc.m_iMapIndex = ReadInt(pkEffect, h, -1);
                              });
            rkDesc.m_kName = kDesc.Name;
            return true;
        }
        const bool bMatrixClass =
            kDesc.Class == D3DXPC_MATRIX_ROWS || kDesc.Class == D3DXPC_MATRIX_COLUMNS;
        // A vector of one column is left for the scalar branch, as is a 1 x 1 matrix, so both end
        // as a plain float, bool or integer.
        if (kDesc.Class == D3DXPC_VECTOR && kDesc.Columns > 1)
        {
            // Vectors and matrices are described only in floats; an int3 or a bool matrix gives
            // false.
            if (kDesc.Type != D3DXPT_FLOAT)
                return false;
            rkDesc.m_uiKind = KIND_VECTOR;
            rkDesc.m_uiColumns = kDesc.Columns;
            ReadVectorAnnotations(pkEffect, hParameter, kDesc.Annotations, rkDesc);
            D3DXVECTOR4 kValue{};
            if (SUCCEEDED(pkEffect->GetVector(hParameter, &kValue)))
                std::memcpy(rkDesc.m_afValue, &kValue, 16);
        }
        else if (bMatrixClass && kDesc.Rows * kDesc.Columns != 1)
        {
            if (kDesc.Type != D3DXPT_FLOAT)
                return false;
            rkDesc.m_uiKind = KIND_MATRIX;
            rkDesc.m_uiRows = kDesc.Rows;
            rkDesc.m_uiColumns = kDesc.Columns;
            ForEachAnnotation(pkEffect, hParameter, kDesc.Annotations,
                              [&](const char* pcName, D3DXHANDLE h)
                              { ReadCommon(pkEffect, pcName, h, rkDesc, false); });
            // Not initialised, so the identity written after a failed read is what keeps stray
            // memory out of the value. The row class is read through the transposing call and the
            // column class through the plain one.
            D3DMATRIX kValue;
            const HRESULT hr = kDesc.Class == D3DXPC_MATRIX_COLUMNS
                                   ? pkEffect->GetMatrix(hParameter, &kValue)
                                   : pkEffect->GetMatrixTranspose(hParameter, &kValue);
            if (FAILED(hr))
                D3DXMatrixIdentity(&kValue);
            // Copies 16 floats whatever the declared size; m_uiRows and m_uiColumns tell a reader
            // how many of them belong to the parameter.
            std::memcpy(rkDesc.m_afValue, &kValue, 64);
        }
        else if (kDesc.Class == D3DXPC_SCALAR || kDesc.Class == D3DXPC_VECTOR || bMatrixClass)
        {
            if (kDesc.Type == D3DXPT_FLOAT)
            {
                // The kind is set before the annotations are read, since ReadScalarAnnotations
                // picks the type of the limits by it. The same order holds in the two branches
                // below.
                rkDesc.m_uiKind = KIND_FLOAT;
                ReadScalarAnnotations(pkEffect, hParameter, kDesc.Annotations, rkDesc);
                // The effect writes straight into the description, so a failed read is followed by
                // an explicit zero; the bool and integer branches do likewise.
                if (FAILED(pkEffect->GetFloat(hParameter, &rkDesc.m_fValue)))
                    rkDesc.m_fValue = 0.0f;
            }
            else if (kDesc.Type == D3DXPT_BOOL)
            {
                rkDesc.m_uiKind = KIND_BOOL;
                ReadScalarAnnotations(pkEffect, hParameter, kDesc.Annotations, rkDesc);
                if (FAILED(pkEffect->GetBool(hParameter, &rkDesc.m_bValue)))
                    rkDesc.m_bValue = false;
            }
            else
            {
                rkDesc.m_uiKind = KIND_INTEGER;
                ReadScalarAnnotations(pkEffect, hParameter, kDesc.Annotations, rkDesc);
                if (FAILED(pkEffect->GetInt(hParameter, &rkDesc.m_iValue)))
                    rkDesc.m_iValue = 0;
            }
        }
        else
            return false;
        rkDesc.m_bGlobal = bGlobal;
        if (rkDesc.m_kName.empty())
            rkDesc.m_kName = kDesc.Name;
        return true;
    }
    case D3DXPT_TEXTURE:
    case D3DXPT_TEXTURE2D:
    case D3DXPT_TEXTURE3D:
    case D3DXPT_TEXTURECUBE:
    {
        // The semantic of a texture is not looked at: its binding comes from the annotations
        // alone, and m_bGlobal keeps its default.
        rkDesc.m_uiKind = KIND_TEXTURE;
        rkDesc.m_kName = kDesc.Name;
        ReadTextureAnnotations(pkEffect, hParameter, kDesc.Annotations, rkDesc);
        // GetTexture hands out a counted reference, which the Release below gives back.
        // m_pkDefaultTexture is thus a borrowed pointer, and code that keeps it longer than the
        // effect does must add a reference of its own.
        IDirect3DBaseTexture9* pkTexture = nullptr;
        if (SUCCEEDED(pkEffect->GetTexture(hParameter, &pkTexture)) && pkTexture)
        {
            // The effect keeps its own reference for as long as the description is read.
            rkDesc.m_pkDefaultTexture = pkTexture;
            pkTexture->Release();
        }
        return true;
    }
    // Other types, such as samplers, strings, shaders and 1D textures, get no description, so a
    // loop over the indices must take false as "skip this one" and not as the end of the list.
    default:
        return false;
    }
}
