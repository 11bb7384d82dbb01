// nsbdump: prints what a binary shader file (".NSB") holds, one item per line, indented by
// depth: the shader's name, description and user data, both attribute lists with each
// attribute's type, flags, value and range, the packing definitions with their records, and
// every implementation with its requirements, render states, constant maps and passes (program
// files, constant maps, texture stages with their states and transform). The text is stable, so
// two files can be compared by comparing their dumps.
//
//   nsbdump file.nsb
//
// Exit code 0 when the file was read, 1 when it was not, 2 for a wrong command line.
#include "engine/shaders/NSBPackingTypes.h"
#include "engine/shaders/NSBShader.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Two spaces per level, so depth 3 gives six spaces. The depth must not be negative: the cast to
// size_t would turn it into an enormous length.
std::string Indent(int iDepth)
{
    return std::string(size_t(iDepth) * 2, ' ');
}

// Escapes the text byte by byte so that a name holding a line break or control bytes still stays
// on its one line of the dump. A newline comes out as \x0A, and a"b becomes "a\"b". The loop
// variable is unsigned because a signed char would make bytes from 0x80 up negative, and %02X
// would then print them with leading FF digits.
std::string Quoted(const std::string& kText)
{
    std::string kOut = "\"";
    for (unsigned char c : kText)
    {
        // The backslash is escaped as well as the quote, so that text which really holds the four
        // characters \x0A cannot be mistaken for an escaped newline.
        if (c == '"' || c == '\\')
        {
            kOut += '\\';
            kOut += char(c);
        }
        else if (c < 0x20 || c >= 0x7F)
        {
            char acHex[8];
            std::snprintf(acHex, sizeof(acHex), "\\x%02X", c);
            kOut += acHex;
        }
        else
        {
            kOut += char(c);
        }
    }
    return kOut + "\"";
}

// Nine significant digits are enough to tell any two different finite floats apart, so a changed
// value shows up when two dumps are compared. The values 1 and 0.5 give "(1, 0.5)", and a count of
// zero gives "()". The caller must supply at least uiCount floats.
std::string Floats(const float* pfValues, uint32_t uiCount)
{
    std::string kOut = "(";
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        char acValue[32];
        std::snprintf(acValue, sizeof(acValue), "%s%.9g", i ? ", " : "", double(pfValues[i]));
        kOut += acValue;
    }
    return kOut + ")";
}

// The type number is the position in the table, so 4 gives "float". The bound 12 is the table's
// length and has to change together with it; larger numbers, which may come from the file, give
// "unknown" instead of reading past the end.
const char* TypeName(uint32_t uiType)
{
    static const char* const kNames[] = {"undefined", "bool",   "string",  "unsigned int",
                                         "float",     "point2", "point3",  "point4",
                                         "matrix3",   "matrix4", "color",  "texture"};
    return uiType < 12 ? kNames[uiType] : "unknown";
}

// Prints one attribute in one of two ways. Bool, string, unsigned int and texture values are
// printed inside their own case, while the float-based types only fill the arrays there and share
// the printing after the switch. The number of the type is printed beside its name, so an unknown
// type can still be told from another.
void DumpAttribute(ShaderAttributeInfo& kInfo, int iDepth)
{
    std::printf("%sattribute %s type %u (%s) flags 0x%X%s%s\n", Indent(iDepth).c_str(),
                Quoted(kInfo.GetName()).c_str(), kInfo.GetType(), TypeName(kInfo.GetType()),
                kInfo.GetFlags(), kInfo.IsRanged() ? " ranged" : "",
                kInfo.IsHidden() ? " hidden" : "");
    if (!kInfo.GetDescription().empty())
        std::printf("%sdescription %s\n", Indent(iDepth + 1).c_str(),
                    Quoted(kInfo.GetDescription()).c_str());
    const std::string kIn = Indent(iDepth + 1);
    // Sixteen floats hold the largest type, the 4x4 matrix. The arrays start at zero because the
    // results of the getters below are not checked: a getter that writes nothing then leaves zeros
    // to print, not indeterminate values.
    float afValue[16] = {};
    float afMin[16] = {};
    float afMax[16] = {};
    // Decides whether the shared printing at the end runs. It has to be zero for the types that
    // print their own value in the switch, or they would get a second value line made of zeros.
    const uint32_t uiFloats = ShaderAttributeInfo::FloatCount(kInfo.GetType());
    switch (kInfo.GetType())
    {
    case ShaderAttributeInfo::ATTRIB_TYPE_BOOL:
    {
        bool bValue = false;
        kInfo.GetValue_Bool(bValue);
        std::printf("%svalue %s\n", kIn.c_str(), bValue ? "true" : "false");
        break;
    }
    case ShaderAttributeInfo::ATTRIB_TYPE_STRING:
    {
        std::string kValue;
        uint32_t uiMin = 0, uiMax = 0;
        kInfo.GetValue_String(kValue);
        std::printf("%svalue %s\n", kIn.c_str(), Quoted(kValue).c_str());
        // The range of a string is read through the unsigned int getter, and its upper bound is
        // shown as the maximum length. The lower bound is read only because the call returns both.
        // Without a range the line is left out.
        if (kInfo.GetRange_UnsignedInt(uiMin, uiMax))
            std::printf("%smaximum length %u\n", kIn.c_str(), uiMax);
        break;
    }
    case ShaderAttributeInfo::ATTRIB_TYPE_UNSIGNEDINT:
    {
        uint32_t uiValue = 0, uiMin = 0, uiMax = 0;
        kInfo.GetValue_UnsignedInt(uiValue);
        std::printf("%svalue %u\n", kIn.c_str(), uiValue);
        if (kInfo.GetRange_UnsignedInt(uiMin, uiMax))
            std::printf("%srange %u .. %u\n", kIn.c_str(), uiMin, uiMax);
        break;
    }
    // A single float goes into element 0, so that from here on it is handled like a point with one
    // component.
    case ShaderAttributeInfo::ATTRIB_TYPE_FLOAT:
        kInfo.GetValue_Float(afValue[0]);
        kInfo.GetRange_Float(afMin[0], afMax[0]);
        break;
    case ShaderAttributeInfo::ATTRIB_TYPE_POINT2:
        kInfo.GetValue_Point2(afValue);
        kInfo.GetRange_Point2(afMin, afMax);
        break;
    case ShaderAttributeInfo::ATTRIB_TYPE_POINT3:
        kInfo.GetValue_Point3(afValue);
        kInfo.GetRange_Point3(afMin, afMax);
        break;
    case ShaderAttributeInfo::ATTRIB_TYPE_POINT4:
        kInfo.GetValue_Point4(afValue);
        kInfo.GetRange_Point4(afMin, afMax);
        break;
    // No range is read for the two matrix types, so afMin and afMax stay zero for them.
    case ShaderAttributeInfo::ATTRIB_TYPE_MATRIX3:
        kInfo.GetValue_Matrix3(afValue);
        break;
    case ShaderAttributeInfo::ATTRIB_TYPE_MATRIX4:
        kInfo.GetValue_Matrix4(afValue);
        break;
    case ShaderAttributeInfo::ATTRIB_TYPE_COLOR:
        kInfo.GetValue_ColorA(afValue);
        kInfo.GetRange_ColorA(afMin, afMax);
        break;
    case ShaderAttributeInfo::ATTRIB_TYPE_TEXTURE:
    {
        uint32_t uiSlot = 0;
        std::string kName;
        kInfo.GetValue_Texture(uiSlot, kName);
        std::printf("%sslot %u default %s\n", kIn.c_str(), uiSlot, Quoted(kName).c_str());
        break;
    }
    // An undefined or unknown type has no value to fetch; its heading and description have already
    // been printed.
    default:
        break;
    }
    if (uiFloats)
    {
        std::printf("%svalue %s\n", kIn.c_str(), Floats(afValue, uiFloats).c_str());
        // Keeps a matrix that carries the ranged flag from being shown with a range of zeros that
        // was never read from it.
        const bool bHasRange = kInfo.GetType() != ShaderAttributeInfo::ATTRIB_TYPE_MATRIX3 &&
                               kInfo.GetType() != ShaderAttributeInfo::ATTRIB_TYPE_MATRIX4;
        if (bHasRange && kInfo.IsRanged())
            std::printf("%srange %s .. %s\n", kIn.c_str(), Floats(afMin, uiFloats).c_str(),
                        Floats(afMax, uiFloats).c_str());
    }
}

// The walk passes no position to GetNextAttribute, so the list itself keeps the place. Code called
// from the loop must not start another walk over the same list.
void DumpAttributes(const char* pcTitle, NSBAttributeList& kList, int iDepth)
{
    std::printf("%s%s %u\n", Indent(iDepth).c_str(), pcTitle, kList.GetCount());
    for (ShaderAttributeInfo* pkInfo = kList.GetFirstAttribute(); pkInfo;
         pkInfo = kList.GetNextAttribute())
        DumpAttribute(*pkInfo, iDepth + 1);
}

// A missing group prints nothing at all, not even its title, which tells it apart from a group
// that exists with a count of 0. The const is cast away for the walk, whose place is kept by the
// group and not by the caller; the entries are only read.
void DumpStates(const char* pcTitle, const NSBStateGroup* pkGroup, int iDepth)
{
    if (!pkGroup)
        return;
    NSBStateGroup& kGroup = const_cast<NSBStateGroup&>(*pkGroup);
    std::printf("%s%s %u\n", Indent(iDepth).c_str(), pcTitle, kGroup.GetStateCount());
    for (const NSBStateGroup::NSBStateEntry* pkEntry = kGroup.GetFirstState(); pkEntry;
         pkEntry = kGroup.GetNextState())
    {
        std::printf("%sstate %u value 0x%08X flags 0x%X%s%s", Indent(iDepth + 1).c_str(),
                    pkEntry->m_uiState, pkEntry->m_uiValue, pkEntry->m_uiFlags,
                    pkEntry->IsSaved() ? " save" : "",
                    pkEntry->UsesAttribute() ? " attribute" : "");
        // The line is put together from several prints and ended last, so the attribute name can
        // join it. The name depends only on being non-empty, not on the attribute flag, so a name
        // stored without the flag still shows.
        if (!pkEntry->m_kAttribute.empty())
            std::printf(" %s", Quoted(pkEntry->m_kAttribute).c_str());
        std::printf("\n");
    }
}

// Key and variable name may be null. They are replaced by an empty text first because Quoted takes
// a std::string, which must not be built from a null pointer. A null name and an empty one
// therefore look the same in the dump.
void DumpEntry(const NiD3DShaderConstantMapEntry& kEntry, int iDepth)
{
    const char* pcKey = kEntry.GetKey() ? kEntry.GetKey() : "";
    const char* pcVariable = kEntry.GetVariableName() ? kEntry.GetVariableName() : "";
    std::printf("%sentry %s flags 0x%08X extra %u register %u count %u variable %s size %u "
                "stride %u",
                Indent(iDepth).c_str(), Quoted(pcKey).c_str(), kEntry.GetFlags(),
                kEntry.GetExtra(), kEntry.GetShaderRegister(), kEntry.GetRegisterCount(),
                Quoted(pcVariable).c_str(), kEntry.GetDataSize(), kEntry.GetDataStride());
    // The data is shown as raw bytes in memory order, with a space before each group of four. The
    // bytes 00 00 80 3F 01 02 print as "data 0000803F 0102", where the first group is the float
    // 1.0 on a little-endian machine. An entry without a data pointer, or with size zero, gets no
    // data part.
    const uint8_t* pucData = static_cast<const uint8_t*>(kEntry.GetDataSource());
    if (pucData && kEntry.GetDataSize())
    {
        std::printf(" data");
        for (uint32_t i = 0; i < kEntry.GetDataSize(); ++i)
            std::printf("%s%02X", (i % 4) ? "" : " ", pucData[i]);
    }
    std::printf("\n");
}

// Prints the map's general entries first, then those kept for single platforms one level deeper
// under a platform heading. Both walks keep their place inside the map, so they run one after the
// other and never nested. A null map prints nothing.
void DumpMap(const char* pcTitle, NSBConstantMap* pkMap, int iDepth)
{
    if (!pkMap)
        return;
    std::printf("%s%s program type %u, %u entries\n", Indent(iDepth).c_str(), pcTitle,
                pkMap->GetProgramType(), pkMap->GetTotalEntryCount());
    for (NiD3DShaderConstantMapEntry* pkEntry = pkMap->GetFirstEntry(); pkEntry;
         pkEntry = pkMap->GetNextEntry())
        DumpEntry(*pkEntry, iDepth + 1);
    // These are bit values, passed one at a time to select a platform's entries. They are not the
    // indices 0 to 2 that DumpPass uses for program files, and the order of the names differs too.
    const struct
    {
        uint32_t uiBit;
        const char* pcName;
    } kPlatforms[] = {{1, "DX8"}, {2, "DX9"}, {4, "XBOX"}};
    for (const auto& kPlatform : kPlatforms)
    {
        if (!pkMap->GetPlatformSpecificEntryCount(kPlatform.uiBit))
            continue;
        std::printf("%splatform %s\n", Indent(iDepth + 1).c_str(), kPlatform.pcName);
        for (NiD3DShaderConstantMapEntry* pkEntry =
                 pkMap->GetFirstPlatformSpecificEntry(kPlatform.uiBit);
             pkEntry; pkEntry = pkMap->GetNextPlatformSpecificEntry(kPlatform.uiBit))
            DumpEntry(*pkEntry, iDepth + 2);
    }
}

// A user data block is passed to DumpMap as a constant map, so its entries come out in the same
// form, platform entries included. The title is a temporary string that lives until the DumpMap
// call returns, which keeps its c_str() pointer valid for the whole call.
void DumpUserData(NSBUserDefinedDataSet* pkSet, int iDepth)
{
    if (!pkSet)
        return;
    std::printf("%suser data %u blocks\n", Indent(iDepth).c_str(), pkSet->GetBlockCount());
    for (NSBUserDefinedDataBlock* pkBlock = pkSet->GetFirstBlock(); pkBlock;
         pkBlock = pkSet->GetNextBlock())
        DumpMap(("block " + Quoted(pkBlock->GetName())).c_str(), pkBlock, iDepth + 1);
}

// The slot is the stage's position in its pass, while the number is what the stage itself reports.
// Both are printed, so a difference between them can be seen.
void DumpStage(NSBShaderStage& kStage, uint32_t uiSlot, int iDepth)
{
    const std::string kIn = Indent(iDepth + 1);
    std::printf("%sstage slot %u %s number %u texture 0x%08X\n", Indent(iDepth).c_str(), uiSlot,
                Quoted(kStage.GetName()).c_str(), kStage.GetStage(), kStage.GetTextureFlags());
    DumpStates("stage states", kStage.FindStageStateGroup(), iDepth + 1);
    DumpStates("sampler states", kStage.FindSamplerStateGroup(), iDepth + 1);
    // The source flags, global name and matrix are printed even when the transform is off, so
    // values stored but not switched on also count when dumps are compared.
    std::printf("%stexture transform %s source 0x%08X global %s\n", kIn.c_str(),
                kStage.GetTextureTransform() ? "on" : "off", kStage.GetTextureTransformFlags(),
                Quoted(kStage.GetGlobalName()).c_str());
    std::printf("%smatrix %s\n", kIn.c_str(),
                Floats(kStage.GetTextureTransformMatrix(), 16).c_str());
}

// Prints the pass from its own settings down to its stages. The stages go two levels deeper
// because they sit under the "stages" line, which is itself one level below the pass.
void DumpPass(NSBShaderPass& kPass, uint32_t uiSlot, int iDepth)
{
    const std::string kIn = Indent(iDepth + 1);
    std::printf("%spass slot %u %s%s\n", Indent(iDepth).c_str(), uiSlot,
                Quoted(kPass.GetName()).c_str(),
                kPass.GetSoftwareVertexProcessing() ? " software vertex processing" : "");
    DumpUserData(kPass.GetUserDefinedDataSet(), iDepth + 1);
    DumpStates("render states", kPass.FindRenderStateGroup(), iDepth + 1);
    // The position here is the platform index given to the program file getters: 0 is XBOX, 1 is
    // DX8 and 2 is DX9. Both loops run to PROGRAM_PLATFORMS, so the table needs at least that many
    // names.
    const char* const kPlatforms[] = {"XBOX", "DX8", "DX9"};
    for (uint32_t i = 0; i < NSBShaderPass::PROGRAM_PLATFORMS; ++i)
        std::printf("%spixel program %s %s\n", kIn.c_str(), kPlatforms[i],
                    Quoted(kPass.GetPixelShaderProgramFile(i)).c_str());
    std::printf("%spixel entry %s target %s\n", kIn.c_str(),
                Quoted(kPass.GetPixelShaderProgramEntryPoint()).c_str(),
                Quoted(kPass.GetPixelShaderProgramShaderTarget()).c_str());
    DumpMap("pixel constant map", kPass.FindPixelConstantMap(), iDepth + 1);
    for (uint32_t i = 0; i < NSBShaderPass::PROGRAM_PLATFORMS; ++i)
        std::printf("%svertex program %s %s\n", kIn.c_str(), kPlatforms[i],
                    Quoted(kPass.GetVertexShaderProgramFile(i)).c_str());
    std::printf("%svertex entry %s target %s\n", kIn.c_str(),
                Quoted(kPass.GetVertexShaderProgramEntryPoint()).c_str(),
                Quoted(kPass.GetVertexShaderProgramShaderTarget()).c_str());
    DumpMap("vertex constant map", kPass.FindVertexConstantMap(), iDepth + 1);
    std::printf("%sstages %u\n", kIn.c_str(), kPass.GetUsedStageCount());
    // Runs over the slots, not over the used count printed above, because used slots need not be
    // adjacent. With stages in slots 0 and 2 the count is 2, and the lines read slot 0 and slot 2.
    // Stopping at the used count would lose the second one.
    for (uint32_t i = 0; i < kPass.GetStageCount(); ++i)
        if (NSBShaderStage* pkStage = kPass.GetStage(i, false))
            DumpStage(*pkStage, i, iDepth + 2);
}

// Prints one implementation: its names, then requirements, states and constant maps, then its
// passes. The parts fetched with a Find call may be absent and are then left out, so two dumps can
// differ in whole sections and not only in values.
void DumpImplementation(NSBShaderImplementation& kImpl, uint32_t uiSlot, int iDepth)
{
    const std::string kIn = Indent(iDepth + 1);
    std::printf("%simplementation slot %u %s index %u\n", Indent(iDepth).c_str(), uiSlot,
                Quoted(kImpl.GetName()).c_str(), kImpl.GetIndex());
    std::printf("%sdescription %s\n", kIn.c_str(), Quoted(kImpl.GetDescription()).c_str());
    std::printf("%sclass %s\n", kIn.c_str(), Quoted(kImpl.GetClassName()).c_str());
    std::printf("%spacking definition %s\n", kIn.c_str(),
                Quoted(kImpl.GetPackingDefName()).c_str());
    std::printf("%suses software vertex processing %s\n", kIn.c_str(),
                kImpl.GetSoftwareVP() ? "yes" : "no");
    // The requirements block is optional. Its two further lines carry two extra spaces in the
    // format text, which puts them one level below the "requirements" line.
    if (const NSBShaderRequirements* pkReq = kImpl.FindRequirements())
    {
        std::printf("%srequirements pixel 0x%08X vertex 0x%08X user 0x%08X platforms 0x%X\n",
                    kIn.c_str(), pkReq->GetPSVersion(), pkReq->GetVSVersion(),
                    pkReq->GetUserVersion(), pkReq->GetPlatformFlags());
        std::printf("%s  engine render state %s, engine light state %s, bones per partition %u,"
                    " bone registers %u, bone kind %u, binormal-tangent 0x%X\n",
                    kIn.c_str(), pkReq->UsesNiRenderState() ? "yes" : "no",
                    pkReq->UsesNiLightState() ? "yes" : "no", pkReq->GetBonesPerPartition(),
                    pkReq->GetBoneMatrixRegisters(), pkReq->GetBoneCalcMethod(),
                    pkReq->GetBinormalTangentMethod());
        std::printf("%s  software vertex processing fallback %s, required %s\n", kIn.c_str(),
                    pkReq->GetSoftwareVPFallback() ? "yes" : "no",
                    pkReq->GetSoftwareVPRequired() ? "yes" : "no");
    }
    DumpUserData(kImpl.GetUserDefinedDataSet(), iDepth + 1);
    DumpStates("render states", kImpl.FindRenderStateGroup(), iDepth + 1);
    DumpMap("pixel constant map", kImpl.FindPixelConstantMap(), iDepth + 1);
    DumpMap("vertex constant map", kImpl.FindVertexConstantMap(), iDepth + 1);
    std::printf("%spasses %u\n", kIn.c_str(), kImpl.GetPassCount());
    // Walks slots and skips empty ones, as the stage loop in DumpPass does, so the slot printed
    // for a pass is its real position.
    for (uint32_t i = 0; i < kImpl.GetPassSlotCount(); ++i)
        if (NSBShaderPass* pkPass = kImpl.GetPass(i, false))
            DumpPass(*pkPass, i, iDepth + 2);
}

// Starts the dump at depth 0. Lines written here carry their indent in the format text: two spaces
// stand for depth 1, four for depth 2 and six for depth 3. They must stay in step with the depths
// passed to the helpers, or the nesting will read wrongly.
void DumpShader(NSBShader& kShader)
{
    std::printf("shader %s\n", Quoted(kShader.GetName()).c_str());
    // The version is asked of the class and not of kShader, so nothing ties it to this one object.
    // It is meaningful here because main loads a single shader just before the dump.
    std::printf("  file version 0x%08X\n", NSBShader::GetReadVersion());
    std::printf("  description %s\n", Quoted(kShader.GetDescription()).c_str());
    std::printf("  pixel versions 0x%08X .. 0x%08X\n", kShader.GetMinPixelShaderVersion(),
                kShader.GetMaxPixelShaderVersion());
    std::printf("  vertex versions 0x%08X .. 0x%08X\n", kShader.GetMinVertexShaderVersion(),
                kShader.GetMaxVertexShaderVersion());
    std::printf("  user versions 0x%08X .. 0x%08X\n", kShader.GetMinUserVersion(),
                kShader.GetMaxUserVersion());
    std::printf("  platforms 0x%X\n", kShader.GetPlatformFlags());
    DumpUserData(kShader.GetUserDefinedDataSet(), 1);
    DumpAttributes("global attributes", *kShader.GetGlobalAttributeList(), 1);
    DumpAttributes("attributes", *kShader.GetAttributeList(), 1);
    std::printf("  packing definitions %u\n", kShader.GetPackingDefCount());
    for (uint32_t i = 0; i < kShader.GetPackingDefCount(); ++i)
    {
        NSBPackingDef* pkDef = kShader.GetPackingDefAt(i);
        std::printf("    packing definition %s%s, %u records\n", Quoted(pkDef->GetName()).c_str(),
                    pkDef->GetFixedFunction() ? " fixed function" : "", pkDef->GetEntryCount());
        // Input and data type are printed as number and name, so the stored value stays visible
        // whatever name the lookup returns.
        for (const NSBPackingDef::NSBPackingEntry* pkEntry = pkDef->GetFirstEntry(); pkEntry;
             pkEntry = pkDef->GetNextEntry())
            std::printf("      stream %u register %u input %u (%s) type %u (%s) tesselator %u "
                        "usage %u index %u\n",
                        pkEntry->m_uiStream, pkEntry->m_uiRegister, pkEntry->m_uiInput,
                        NSBPackingTypes::GetPackingInputName(pkEntry->m_uiInput),
                        pkEntry->m_uiDataType,
                        NSBPackingTypes::GetPackingDataTypeName(pkEntry->m_uiDataType),
                        pkEntry->m_uiTesselator, pkEntry->m_uiUsage, pkEntry->m_uiUsageIndex);
    }
    std::printf("  implementations %u\n", kShader.GetImplementationCount());
    // An implementation is printed with its slot, and empty slots are skipped, so the last slot
    // number can be higher than the count above suggests.
    for (uint32_t i = 0; i < kShader.GetImplementationSlotCount(); ++i)
        if (NSBShaderImplementation* pkImpl = kShader.GetImplementationAt(i))
            DumpImplementation(*pkImpl, i, 2);
}
} // namespace

// There are no options, so an argument that begins with a dash is taken for a mistake and gets the
// usage text. A file whose name really starts with one can be given as ./-name. The count is
// tested first, which makes argv[1] valid to read.
int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-')
    {
        std::fprintf(stderr, "usage: nsbdump file.nsb\n");
        return 2;
    }
    // The smart pointer holds the shader until main returns, on the failure path too. Nothing is
    // dumped before Load has succeeded, so a refused file yields only the message and never half a
    // dump.
    NSBShaderPtr spShader = new NSBShader;
    if (!spShader->Load(argv[1]))
    {
        // This message goes to standard output, where the dump would have gone, while the usage
        // text goes to standard error. A script that compares saved dumps should therefore look at
        // the exit code first.
        std::printf("cannot read %s: not a binary shader file of version 0x%08X or older, or "
                    "damaged\n",
                    argv[1], 0x00010007u);
        return 1;
    }
    DumpShader(*spShader);
    return 0;
}
