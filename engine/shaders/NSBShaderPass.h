#pragma once
// One pass of a binary shader implementation: its render states, the constant maps and program
// files of its pixel and vertex programs (one file per platform), and its texture stages by
// stage number.
#include "engine/shaders/NSBConstantMap.h"
#include "engine/shaders/NSBShaderStage.h"
#include "engine/shaders/NSBStateGroup.h"
#include "engine/shaders/NSBUserDefinedDataSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class BinaryStream;

class NSBShaderPass
{
public:
    // Program file platforms, in stored order.
    enum Platform : uint32_t
    {
        PROGRAM_XBOX = 0,
        PROGRAM_DX8 = 1,
        PROGRAM_DX9 = 2,
        PROGRAM_PLATFORMS = 3
    };

    NSBShaderPass();
    NSBShaderPass(const NSBShaderPass&) = delete;
    NSBShaderPass& operator=(const NSBShaderPass&) = delete;
    ~NSBShaderPass();

    const std::string& GetName() const { return m_kName; }
    void SetName(std::string_view kName) { m_kName = kName; }
    NSBUserDefinedDataSet* GetUserDefinedDataSet() const { return m_spUserData; }
    void SetUserDefinedDataSet(NSBUserDefinedDataSet* pkSet) { m_spUserData = pkSet; }

    // Created on first call (constant maps with their program type).
    NSBStateGroup* GetRenderStateGroup();
    NSBConstantMap* GetPixelConstantMap();
    NSBConstantMap* GetVertexConstantMap();
    // Null when none was made.
    NSBStateGroup* FindRenderStateGroup() const { return m_pkRenderStates.get(); }
    NSBConstantMap* FindPixelConstantMap() const { return m_spPixelMap; }
    NSBConstantMap* FindVertexConstantMap() const { return m_spVertexMap; }

    const std::string& GetPixelShaderProgramFile(uint32_t uiPlatform) const;
    void SetPixelShaderProgramFile(uint32_t uiPlatform, std::string_view kFile);
    const std::string& GetPixelShaderProgramEntryPoint() const { return m_kPSEntry; }
    void SetPixelShaderProgramEntryPoint(std::string_view kEntry) { m_kPSEntry = kEntry; }
    const std::string& GetPixelShaderProgramShaderTarget() const { return m_kPSTarget; }
    void SetPixelShaderProgramShaderTarget(std::string_view kTarget) { m_kPSTarget = kTarget; }
    const std::string& GetVertexShaderProgramFile(uint32_t uiPlatform) const;
    void SetVertexShaderProgramFile(uint32_t uiPlatform, std::string_view kFile);
    const std::string& GetVertexShaderProgramEntryPoint() const { return m_kVSEntry; }
    void SetVertexShaderProgramEntryPoint(std::string_view kEntry) { m_kVSEntry = kEntry; }
    const std::string& GetVertexShaderProgramShaderTarget() const { return m_kVSTarget; }
    void SetVertexShaderProgramShaderTarget(std::string_view kTarget) { m_kVSTarget = kTarget; }

    bool GetSoftwareVertexProcessing() const { return m_bSoftwareVP; }
    void SetSoftwareVertexProcessing(bool bSoftware) { m_bSoftwareVP = bSoftware; }

    // The high-water size of the stage array.
    uint32_t GetStageCount() const { return static_cast<uint32_t>(m_kStages.size()); }
    // Stages that exist.
    uint32_t GetUsedStageCount() const;
    // An existing stage; with bCreate every missing stage up to the slot is made (numbered by
    // its slot) and the slot's stage returned.
    NSBShaderStage* GetStage(uint32_t uiSlot, bool bCreate);

    // Reading replaces the states, maps and user data and follows the file version's layout.
    bool SaveBinary(BinaryStream& kStream) const;
    bool LoadBinary(BinaryStream& kStream);

private:
    std::string m_kName;
    NSBUserDefinedDataSetPtr m_spUserData;
    std::unique_ptr<NSBStateGroup> m_pkRenderStates;
    NSBConstantMapPtr m_spPixelMap;
    NSBConstantMapPtr m_spVertexMap;
    std::string m_akPSFiles[PROGRAM_PLATFORMS];
    std::string m_kPSEntry;
    std::string m_kPSTarget;
    std::string m_akVSFiles[PROGRAM_PLATFORMS];
    std::string m_kVSEntry;
    std::string m_kVSTarget;
    bool m_bSoftwareVP = false;
    std::vector<std::unique_ptr<NSBShaderStage>> m_kStages;
};
