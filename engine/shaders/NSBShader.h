#pragma once
// The description of one binary shader: its implementations (ways of drawing it, by
// implementation number), its attributes, its vertex packing definitions by name and its user
// data, with the version ranges and platforms widened over the implementations. It is stored
// as a ".NSB" file and hands the engine a shader description made once.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "engine/shaders/NSBAttributeList.h"
#include "engine/shaders/NSBPackingDef.h"
#include "engine/shaders/NSBShaderImplementation.h"
#include "engine/shaders/NSBUserDefinedDataSet.h"
#include "engine/shaders/ShaderInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class BinaryStream;

class NSBShader : public NiRefObject
{
public:
    NSBShader();
    NSBShader(const NSBShader&) = delete;
    NSBShader& operator=(const NSBShader&) = delete;
    ~NSBShader() override;

    const std::string& GetName() const { return m_kName; }
    void SetName(std::string_view kName) { m_kName = kName; }
    const std::string& GetDescription() const { return m_kDescription; }
    void SetDescription(std::string_view kDescription) { m_kDescription = kDescription; }

    uint32_t GetMinPixelShaderVersion() const { return m_uiMinPSVersion; }
    uint32_t GetMaxPixelShaderVersion() const { return m_uiMaxPSVersion; }
    uint32_t GetMinVertexShaderVersion() const { return m_uiMinVSVersion; }
    uint32_t GetMaxVertexShaderVersion() const { return m_uiMaxVSVersion; }
    uint32_t GetMinUserVersion() const { return m_uiMinUserVersion; }
    uint32_t GetMaxUserVersion() const { return m_uiMaxUserVersion; }
    uint32_t GetPlatformFlags() const { return m_uiPlatformFlags; }
    // Widen the ranges and the platform mask with one implementation's requirements.
    void AddPixelShaderVersion(uint32_t uiVersion);
    void AddVertexShaderVersion(uint32_t uiVersion);
    void AddUserVersion(uint32_t uiVersion);
    void AddPlatformFlags(uint32_t uiFlags) { m_uiPlatformFlags |= uiFlags; }

    NSBUserDefinedDataSet* GetUserDefinedDataSet() const { return m_spUserData; }
    void SetUserDefinedDataSet(NSBUserDefinedDataSet* pkSet) { m_spUserData = pkSet; }
    NSBAttributeList* GetGlobalAttributeList() { return &m_kGlobalAttributes; }
    NSBAttributeList* GetAttributeList() { return &m_kAttributes; }

    // By name (case matters); with bCreate a missing definition is made.
    NSBPackingDef* GetPackingDef(std::string_view kName, bool bCreate);
    uint32_t GetPackingDefCount() const { return static_cast<uint32_t>(m_kPackingDefs.size()); }
    // Definitions in name order (null past the last).
    NSBPackingDef* GetPackingDefAt(uint32_t uiIndex) const;

    // The first implementation whose name equals the text byte for byte.
    NSBShaderImplementation* GetImplementationByName(std::string_view kName) const;
    // Found by name; else with bCreate a new one of that name and index is stored at slot
    // uiIndex (replacing what was there); else null.
    NSBShaderImplementation* GetImplementation(std::string_view kName, bool bCreate,
                                               uint32_t uiIndex);
    // Implementations that exist, the high-water size, and the one of a slot.
    uint32_t GetImplementationCount() const;
    uint32_t GetImplementationSlotCount() const
    {
        return static_cast<uint32_t>(m_kImplementations.size());
    }
    NSBShaderImplementation* GetImplementationAt(uint32_t uiSlot) const;

    // The engine's description of the shader, made on the first call and kept.
    ShaderInfo* GetShaderDesc();

    // The whole ".NSB" form. Reading fails on a wrong magic, a newer version or damaged data
    // (every count and length is checked against the bytes left); the shader then keeps what
    // was read and the caller drops it.
    bool SaveBinary(BinaryStream& kStream);
    bool LoadBinary(BinaryStream& kStream);
    // Saving writes a temporary file beside the target and renames it over the target, so a
    // failed save leaves the old file whole.
    bool Save(std::string_view kFileName);
    bool Load(std::string_view kFileName);
    // The version of the file read last.
    static uint32_t GetReadVersion();

private:
    std::string m_kName;
    std::string m_kDescription;
    uint32_t m_uiMinPSVersion = 0xFFFFFFFF;
    uint32_t m_uiMaxPSVersion = 0;
    uint32_t m_uiMinVSVersion = 0xFFFFFFFF;
    uint32_t m_uiMaxVSVersion = 0;
    uint32_t m_uiMinUserVersion = 0xFFFFFFFF;
    uint32_t m_uiMaxUserVersion = 0;
    uint32_t m_uiPlatformFlags = 0;
    NSBUserDefinedDataSetPtr m_spUserData;
    NSBAttributeList m_kGlobalAttributes;
    NSBAttributeList m_kAttributes;
    std::map<std::string, std::unique_ptr<NSBPackingDef>> m_kPackingDefs;
    std::vector<std::unique_ptr<NSBShaderImplementation>> m_kImplementations;
    ShaderInfoPtr m_spShaderDesc;
};

typedef NiPointer<NSBShader> NSBShaderPtr;
