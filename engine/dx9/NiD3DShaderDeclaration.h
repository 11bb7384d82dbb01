#pragma once
// The Direct3D form of a shader declaration: builds the vertex declaration from the entries and
// packs a geometry's arrays into a vertex stream, converting every element from its source type
// to the declared type through the process-wide converter table.
#include "engine/dx9/NiAbstractShaderDeclaration.h"
#include "engine/main/NiPointer.h"
#include "platform/d3d9/D3D9Types.h"

class NiD3DShaderDeclaration : public NiAbstractShaderDeclaration
{
    NiDeclareRTTI

        public :
        // What one converter call converts.
        struct PackingContext
    {
        uint32_t m_uiDestType = 0;
        uint32_t m_uiSourceType = 0;
        uint32_t m_uiVertexCount = 0;
        const uint16_t* m_pusVertexMap = nullptr; // or none
        const uint8_t* m_pucSource = nullptr;     // or none: zeros (D3DCOLOR: 0xFFFFFFFF)
        uint32_t m_uiSourceElementSize = 0;
        uint32_t m_uiSourceStride = 0;
        uint32_t m_uiDestElementSize = 0;
        uint32_t m_uiDestStride = 0;
        uint8_t* m_pucDest = nullptr;
        // Source elements there are (0: not known); elements past them count as missing.
        uint32_t m_uiSourceCount = 0;
    };
    // Returns the bytes written (vertex count x destination element size, or 0).
    using Converter = uint32_t (*)(const PackingContext& kContext);

    // Null when the stream count exceeds the device's stream limit.
    static NiD3DShaderDeclaration* Create(NiDX9Renderer* pkRenderer, uint32_t uiEntriesPerStream,
                                          uint32_t uiStreamCount);
    ~NiD3DShaderDeclaration() override;

    bool SetEntry(uint32_t uiStream, uint32_t uiEntry, uint32_t uiRegister, uint32_t uiParameter,
                  uint32_t uiType, uint32_t uiUsage, uint32_t uiUsageIndex,
                  uint32_t uiMethod) override;
    bool SetEntryByParameter(uint32_t uiEntry, uint32_t uiRegister, uint32_t uiParameter,
                             uint32_t uiType, uint32_t uiStream) override;
    bool RemoveEntry(uint32_t uiEntry, uint32_t uiStream) override;
    bool ClearStream(uint32_t uiStream) override;
    uint32_t GetStreamStride(uint32_t uiStream) override;
    void SetSoftwareProcessing(bool bSoftware) override { m_bSoftwareVP = bSoftware; }
    bool GetSoftwareProcessing() const override { return m_bSoftwareVP; }
    NiDX9VertexRange* PackUntransformedVB(NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                          Partition* pkPartition,
                                          const NiShaderDeclarationDataSource* pkSource,
                                          uint32_t uiFlags, NiDX9VertexRange* pkRange,
                                          uint32_t uiStream, void* pvWrite) override;
    bool GetD3DDeclaration(platform::IDirect3DVertexDeclaration9*& rpkDeclaration,
                           uint32_t& ruiStreamCount) override;
    platform::IDirect3DVertexDeclaration9* UpdateDeclaration() override;

    // The element array of the last built declaration (with the end element).
    const platform::D3DVERTEXELEMENT9* GetElements() const { return m_pkElements; }
    uint32_t GetElementCount() const { return m_uiElementCount; }

    // (parameter, data type, usage, usage index) for a Direct3D usage; false for usages without
    // a default.
    static bool GetDefaultEntryLayout(uint32_t uiUsage, uint32_t uiUsageIndex,
                                      uint32_t& ruiParameter, uint32_t& ruiType,
                                      uint32_t& ruiUsageOut, uint32_t& ruiUsageIndexOut);

    // Packs one entry for uiVertices vertices at the destination; the bytes written.
    static uint32_t PackEntry(uint8_t* pucDest, NiGeometryData* pkData, NiSkinInstance* pkSkin,
                              const Partition* pkPartition,
                              const NiShaderDeclarationDataSource* pkSource,
                              const ShaderRegisterEntry& kEntry, uint32_t uiVertices,
                              uint32_t uiDestStride);
    // Element size in bytes of a declared type (0 for none and unknown types).
    static uint32_t GetTypeSize(uint32_t uiType);

    // The converter table (library start-up and shut-down).
    static void CreateConverterTable();
    static void DestroyConverterTable();
    static void InitConverterTable();
    static void ResetConverters();
    // Null restores the default of the pair; returns the previous converter.
    static Converter SetConverter(uint32_t uiDestType, uint32_t uiSourceType, Converter pfnConvert);
    static Converter GetConverter(uint32_t uiDestType, uint32_t uiSourceType);

private:
    NiD3DShaderDeclaration() = default;
    void ReleaseDeclaration();

    platform::D3DVERTEXELEMENT9* m_pkElements = nullptr;
    platform::IDirect3DVertexDeclaration9* m_pkDeclaration = nullptr; // counted
    bool m_bSoftwareVP = false;
};

typedef NiPointer<NiD3DShaderDeclaration> NiD3DShaderDeclarationPtr;
