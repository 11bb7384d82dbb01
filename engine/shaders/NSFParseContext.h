#pragma once
// What the text-shader parser keeps between its statements: the blocks being filled (shader,
// implementation, pass, stage, state group, constant map, user data), the value collectors of
// float lists and ranges, the driver's line and error count and the texts of the file being
// parsed. One process-wide context: files are parsed one at a time on the calling thread.
// The statement operations below are the grammar's actions.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NSBAttributeList;
class NSBConstantMap;
class NSBPackingDef;
class NSBShader;
class NSBShaderImplementation;
class NSBShaderPass;
class NSBShaderRequirements;
class NSBShaderStage;
class NSBStateGroup;
class NSBUserDefinedDataBlock;
class NSBUserDefinedDataSet;
class NSFShaderHolder;

class NSFParseContext
{
public:
    // Size of each value collector; a float is kept only while fewer than kMaxValues - 1 are.
    static constexpr uint32_t kMaxValues = 64;
    static constexpr uint32_t kNoState = 0x7FFFFFFF;

    static NSFParseContext& Get();

    // ---- driver and scanner -------------------------------------------------------------
    // The file being parsed: its name, its text, the read position.
    struct InputFile
    {
        std::string m_kPath;
        std::string m_kText;
        size_t m_uiPosition = 0;
    };
    std::unique_ptr<InputFile> m_pkInput;
    int m_iLine = 1;
    int m_iErrorCount = -1;
    std::string m_kTokenText;
    std::vector<std::unique_ptr<NSFShaderHolder>> m_kShaders;
    // A text made for the parse (identifiers, paths, quoted texts, joined descriptions); it
    // lives until the next file.
    const char* MakeText(std::string_view kText);
    const char* JoinTexts(const char* pcFirst, const char* pcSecond);
    void BeginFile();
    void EndFile();
    const char* GetFileName() const;

    // ---- value collectors -------------------------------------------------------------------
    void ClearValues();
    void AddValue(float fValue);
    void AddRangeMin(float fValue);
    void AddRangeMax(float fValue);

    // ---- shader, attributes, packing definitions ----------------------------------------------
    void BeginShader(const char* pcName);
    void SetShaderDescription(const char* pcDescription);
    void EndShader();
    void BeginAttributes(bool bGlobal);
    void EndAttributes();
    void AddAttribBool(const char* pcName, bool bHidden, bool bValue);
    void AddAttribUnsignedInt(const char* pcName, bool bHidden, uint32_t uiValue);
    void AddAttribFloat(const char* pcName, bool bHidden, float fValue);
    // Point2..4 (2..4 components), matrix3 (9) and matrix4 (16) from the value list.
    void AddAttribFloats(const char* pcName, bool bHidden, uint32_t uiComponents);
    void AddAttribColor(const char* pcName, bool bHidden, uint32_t uiComponents);
    void AddAttribTexture(const char* pcName, bool bHidden, uint32_t uiSlot, const char* pcFile);
    void SetRangeGiven(bool bGiven) { m_bRangeGiven = bGiven; }
    void BeginPackingDef(const char* pcName);
    void EndPackingDef();
    void SetPackingStream(uint32_t uiStream) { m_uiStream = uiStream; }
    void SetPackingFixedFunction(bool bFixed);
    void AddPackingEntry(uint32_t uiRegister, uint32_t uiInput, uint32_t uiType,
                         uint32_t uiTesselator, uint32_t uiUsage, uint32_t uiUsageIndex);

    // ---- implementations, requirements, passes, programs -----------------------------------
    void BeginImplementation(const char* pcName);
    void SetImplementationDescription(const char* pcDescription);
    void EndImplementation();
    void UsePackingDef(const char* pcName);
    void SetClassName(const char* pcName);
    void BeginRequirements();
    void EndRequirements();
    enum class Requirement
    {
        VSVersion,
        PSVersion,
        UserVersion,
        Platform,
        BonesPerPartition,
        BinormalTangentMethod
    };
    void SetRequirement(Requirement eWhich, uint32_t uiValue);
    void SetRequirementFlag(const char* pcName, bool bValue);
    void BeginPass();
    void EndPass();
    // Program file of every platform, with optional entry point and target (null: not given).
    void SetProgram(bool bPixel, const char* pcFile, const char* pcEntry, const char* pcTarget);
    // The bracketed form: the file for the platforms of the mask, entry, target, software
    // vertex processing.
    void SetProgramFile(bool bPixel, const char* pcFile);
    void SetProgramEntry(bool bPixel, const char* pcEntry);
    void SetProgramTarget(bool bPixel, const char* pcTarget);
    void SetSoftwareVP(bool bSoftware);
    static uint32_t PlatformBit(const char* pcName);

    // ---- user data ----------------------------------------------------------------------------
    void BeginUserData(const char* pcName);
    void EndUserData();
    void AddUserDataInt(const char* pcKey, uint32_t uiValue);
    void AddUserDataBool(const char* pcKey, bool bValue);
    void AddUserDataFloats(const char* pcKey, uint32_t uiCount);
    void AddUserDataText(const char* pcKey, const char* pcText);

    // ---- render states, stages, samplers ------------------------------------------------------
    void BeginRenderStates();
    void EndRenderStates();
    // The index of a render-state name (reported and kNoState when unknown).
    uint32_t LookupRenderState(const char* pcName);
    uint32_t LookupRenderStateValue(uint32_t uiState, const char* pcName);
    // Stores the pending pair in the current state group.
    void StoreState(uint32_t uiState, uint32_t uiValue, bool bSave);
    void BeginStage(uint32_t uiStage, bool bSampler);
    void EndStage();
    void SetTextureTransformEnabled();
    void AddTextureFlags(uint32_t uiFlags);
    void SetTextureMap(uint32_t uiMap);
    void SetTextureDecal(uint32_t uiDecal);
    void SetTextureAttribute(const char* pcName);
    void SetTextureTransformGlobal(uint32_t uiOption, const char* pcName);
    void SetTextureTransformConstant(uint32_t uiOption);

    // ---- constant maps -----------------------------------------------------------------------
    void BeginConstantMap(bool bPixel);
    void EndConstantMap();
    void BeginPlatformBlock();
    void SetPlatformMask(uint32_t uiMask) { m_uiPlatform = uiMask; }
    void EndPlatformBlock() { m_bPlatformBlock = false; }
    void AddDefined(const char* pcKey, const char* pcVariable, uint32_t uiRegister,
                    uint32_t uiExtra);
    // uiKind: 3 or 4 registers per bone matrix; bSkin: the skinning form.
    void AddBoneMatrix(uint32_t uiRegisters, bool bSkin, const char* pcVariable,
                       uint32_t uiRegister, uint32_t uiFirst, uint32_t uiBones);
    void AddAttributeEntry(const char* pcKey, uint32_t uiRegister, uint32_t uiCount,
                           uint32_t uiExtra);
    void AddConstantEntry(const char* pcKey, uint32_t uiRegister, uint32_t uiCount);
    // False when the entry could not be made (reported by the caller).
    bool AddGlobalEntry(const char* pcKey, uint32_t uiRegister, uint32_t uiCount);
    bool AddOperatorEntry(const char* pcKey, uint32_t uiRegister, uint32_t uiCount,
                          const char* pcOperand1, uint32_t uiOperator, const char* pcOperand2,
                          bool bInverse, bool bTranspose);
    // The type of an operator's result, 0 when the operation is invalid.
    static uint32_t OperatorResultType(uint32_t uiOperator, uint32_t uiType1, uint32_t uiType2);

    // ---- the blocks being filled ---------------------------------------------------------------
    NSFShaderHolder* m_pkHolder = nullptr;
    NSBShader* m_pkShader = nullptr;
    NSBAttributeList* m_pkAttributes = nullptr;
    bool m_bGlobalAttributes = false;
    NSBPackingDef* m_pkPackingDef = nullptr;
    uint32_t m_uiStream = 0;
    bool m_bFixedFunction = false;
    uint32_t m_uiImplementationCounter = 0;
    NSBShaderImplementation* m_pkImplementation = nullptr;
    NSBShaderRequirements* m_pkRequirements = nullptr;
    uint32_t m_uiPassCounter = 0;
    NSBShaderPass* m_pkPass = nullptr;
    NSBShaderStage* m_pkStage = nullptr;
    NSBStateGroup* m_pkStateGroup = nullptr;
    uint32_t m_uiPendingState = kNoState;
    uint32_t m_uiPendingValue = 0;
    NSBConstantMap* m_pkConstantMap = nullptr;
    uint32_t m_uiPixelMap = 0;
    bool m_bPlatformBlock = false;
    uint32_t m_uiPlatform = 0;
    NSBUserDefinedDataSet* m_pkUserDataSet = nullptr;
    NSBUserDefinedDataBlock* m_pkUserDataBlock = nullptr;

    float m_afValues[kMaxValues] = {};
    uint32_t m_uiValueCount = 0;
    float m_afRangeMin[kMaxValues] = {};
    uint32_t m_uiRangeMinCount = 0;
    float m_afRangeMax[kMaxValues] = {};
    uint32_t m_uiRangeMaxCount = 0;
    bool m_bRangeGiven = false;

private:
    void ReportAttributeFailure(const char* pcOperation, const char* pcName) const;
    bool UseRange() const { return m_bRangeGiven && !m_bGlobalAttributes; }
    bool AddMapEntry(const char* pcKey, uint32_t uiFlags, uint32_t uiExtra, uint32_t uiRegister,
                     uint32_t uiCount, const char* pcVariable, uint32_t uiSize, uint32_t uiStride,
                     const void* pvData);

    std::deque<std::string> m_kTexts;
};
