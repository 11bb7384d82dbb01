#pragma once
// One way of drawing a binary shader: its hardware requirements, shader-wide render states and
// constant maps, the packing definition it uses and its passes by pass number.
#include "engine/shaders/NSBConstantMap.h"
#include "engine/shaders/NSBShaderPass.h"
#include "engine/shaders/NSBShaderRequirements.h"
#include "engine/shaders/NSBStateGroup.h"
#include "engine/shaders/NSBUserDefinedDataSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class BinaryStream;

class NSBShaderImplementation
{
public:
    NSBShaderImplementation();
    NSBShaderImplementation(const NSBShaderImplementation&) = delete;
    NSBShaderImplementation& operator=(const NSBShaderImplementation&) = delete;
    ~NSBShaderImplementation();

    const std::string& GetName() const { return m_kName; }
    void SetName(std::string_view kName) { m_kName = kName; }
    const std::string& GetDescription() const { return m_kDescription; }
    void SetDescription(std::string_view kDescription) { m_kDescription = kDescription; }
    // The shader class the creation callback is asked for.
    const std::string& GetClassName() const { return m_kClassName; }
    void SetClassName(std::string_view kClassName) { m_kClassName = kClassName; }
    uint32_t GetIndex() const { return m_uiIndex; }
    void SetIndex(uint32_t uiIndex) { m_uiIndex = uiIndex; }
    const std::string& GetPackingDefName() const { return m_kPackingDefName; }
    void SetPackingDefName(std::string_view kName) { m_kPackingDefName = kName; }
    NSBUserDefinedDataSet* GetUserDefinedDataSet() const { return m_spUserData; }
    void SetUserDefinedDataSet(NSBUserDefinedDataSet* pkSet) { m_spUserData = pkSet; }
    bool GetSoftwareVP() const { return m_bSoftwareVP; }
    void SetSoftwareVP(bool bSoftware) { m_bSoftwareVP = bSoftware; }

    // Created on first call (zeroed requirements, empty states, maps with their program type).
    NSBShaderRequirements* GetRequirements();
    NSBStateGroup* GetRenderStateGroup();
    NSBConstantMap* GetPixelConstantMap();
    NSBConstantMap* GetVertexConstantMap();
    // Null when none was made.
    NSBShaderRequirements* FindRequirements() const { return m_pkRequirements.get(); }
    NSBStateGroup* FindRenderStateGroup() const { return m_pkRenderStates.get(); }
    NSBConstantMap* FindPixelConstantMap() const { return m_spPixelMap; }
    NSBConstantMap* FindVertexConstantMap() const { return m_spVertexMap; }

    // Passes that exist, and the high-water size of the pass array.
    uint32_t GetPassCount() const;
    uint32_t GetPassSlotCount() const { return static_cast<uint32_t>(m_kPasses.size()); }
    // An existing pass; with bCreate a missing one is made at the slot.
    NSBShaderPass* GetPass(uint32_t uiSlot, bool bCreate);

    // Reading replaces the states, maps and user data and follows the file version's layout;
    // a pass that needs software vertex processing makes the requirements say so.
    bool SaveBinary(BinaryStream& kStream) const;
    bool LoadBinary(BinaryStream& kStream);

private:
    std::string m_kName;
    std::string m_kDescription;
    std::string m_kClassName;
    uint32_t m_uiIndex = 0xFFFFFFFF;
    std::unique_ptr<NSBShaderRequirements> m_pkRequirements;
    NSBUserDefinedDataSetPtr m_spUserData;
    std::string m_kPackingDefName;
    std::unique_ptr<NSBStateGroup> m_pkRenderStates;
    NSBConstantMapPtr m_spPixelMap;
    NSBConstantMapPtr m_spVertexMap;
    std::vector<std::unique_ptr<NSBShaderPass>> m_kPasses;
    bool m_bSoftwareVP = false;
};
