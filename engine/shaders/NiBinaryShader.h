#pragma once
// The Direct3D shader a binary shader description builds: an NiD3DShader whose passes, states
// and constant maps come from the description. At run time it makes its passes' programs when
// initialised, prepares each geometry it is attached to (an alpha property matching its blend
// and test states, a time controller when its constants read the time, the declaration's
// software-processing mode), uploads bone matrices in the layout its requirements ask for and
// holds the description's user data.
#include "engine/dx9/NiD3DShader.h"
#include "engine/shaders/NSBUserDefinedDataSet.h"

#include <cstdint>
#include <string>
#include <vector>

class NiBinaryShader : public NiD3DShader
{
    NiDeclareRTTI;

public:
    NiBinaryShader();
    ~NiBinaryShader() override;

    bool Initialize(NiDX9Renderer* pkRenderer) override;
    bool SetupGeometry(NiGeometry* pkGeometry) override;
    uint32_t SetupTransformations(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                  const Partition* pkPartition, NiGeometryBufferData* pkData,
                                  const RenderPropertyState* pkState,
                                  const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                                  const BoundingSphere& kBound) override;
    void SetShaderDeclaration(NiD3DShaderDeclaration* pkDeclaration) override;

    // Stores the pass at the position (growing the array) and sizes the per-pass user data
    // to the pass count.
    bool InsertPass(uint32_t uiPosition, NiD3DShaderPass* pkPass);

    NSBUserDefinedDataSet* GetShaderUserDefinedDataSet() const { return m_spShaderUserData; }
    void SetShaderUserDefinedDataSet(NSBUserDefinedDataSet* pkSet) { m_spShaderUserData = pkSet; }
    NSBUserDefinedDataSet* GetImplementationUserDefinedDataSet() const
    {
        return m_spImplementationUserData;
    }
    void SetImplementationUserDefinedDataSet(NSBUserDefinedDataSet* pkSet)
    {
        m_spImplementationUserData = pkSet;
    }
    NSBUserDefinedDataSet* GetPassUserDefinedDataSet(uint32_t uiPosition) const;
    void SetPassUserDefinedDataSet(uint32_t uiPosition, NSBUserDefinedDataSet* pkSet);

    uint32_t GetBonesPerPartition() const { return m_uiBonesPerPartition; }
    void SetBonesPerPartition(uint32_t uiBones) { m_uiBonesPerPartition = uiBones; }
    uint32_t GetBoneMatrixRegisters() const { return m_uiBoneMatrixRegisters; }
    void SetBoneMatrixRegisters(uint32_t uiRegisters) { m_uiBoneMatrixRegisters = uiRegisters; }
    // 1: bone matrices in world space, 0: skinning matrices.
    uint32_t GetBoneMatrixKind() const { return m_uiBoneMatrixKind; }
    void SetBoneMatrixKind(uint32_t uiKind) { m_uiBoneMatrixKind = uiKind; }
    uint32_t GetBinormalTangentMethod() const { return m_uiBinormalTangentMethod; }
    void SetBinormalTangentMethod(uint32_t uiMethod) { m_uiBinormalTangentMethod = uiMethod; }

    // The file a program text opens (folders dropped, the default extension added when it has
    // none) and the name the program is known by (the text, with "##" and the entry point
    // when there is one).
    static std::string ProgramFileToOpen(const std::string& kText, const char* pcDefaultExtension);
    static std::string ProgramName(const std::string& kText, const std::string& kEntry);

private:
    void CreatePassPrograms(NiD3DShaderPass& kPass);

    uint32_t m_uiBonesPerPartition = 0;
    uint32_t m_uiBoneMatrixRegisters = 0;
    uint32_t m_uiBoneMatrixKind = 0;
    uint32_t m_uiBinormalTangentMethod = 0;
    NSBUserDefinedDataSetPtr m_spShaderUserData;
    NSBUserDefinedDataSetPtr m_spImplementationUserData;
    std::vector<NSBUserDefinedDataSetPtr> m_kPassUserData;
};

typedef NiPointer<NiBinaryShader> NiBinaryShaderPtr;
