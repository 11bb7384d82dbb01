#pragma once
// The Direct3D shader factory's named global shader constants: values that many shaders read
// (camera position, light colours, ...), kept up to date by the game's graphics code. Texture
// stages hold an entry while their texture matrix comes from one.
//
// TODO: the factory itself (shader and library tables, finding, binding and detaching
// shaders, the renderer binding) comes with the shader factory's issue; only the global
// constants are here.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>
#include <memory>

class NiD3DShaderFactory
{
public:
    class GlobalConstantEntry : public NiRefObject
    {
    public:
        GlobalConstantEntry(const char* pcName, uint32_t uiType);
        ~GlobalConstantEntry() override;
        const char* GetName() const { return m_pcName.get(); }
        uint32_t GetType() const { return m_uiType; }
        uint32_t GetDataSize() const { return m_uiDataSize; }
        const void* GetData() const { return m_pucData.get(); }
        // A larger size replaces the block; a smaller one keeps the stored size and the bytes
        // after the copied ones.
        void SetData(uint32_t uiSize, const void* pvSource);

    private:
        std::unique_ptr<char[]> m_pcName;
        uint32_t m_uiType;
        uint32_t m_uiDataSize = 0;
        std::unique_ptr<uint8_t[]> m_pucData;
    };

    // Null when the name is not registered. The entry is not referenced for the caller.
    static GlobalConstantEntry* FindGlobalShaderConstant(const char* pcName);
    // An existing name with the same type gains a reference; another type fails.
    static bool RegisterGlobalShaderConstant(const char* pcName, uint32_t uiType, uint32_t uiSize,
                                             const void* pvData);
    // Drops one reference; the last one removes the entry.
    static bool ReleaseGlobalShaderConstant(const char* pcName);
    static bool UpdateGlobalShaderConstant(const char* pcName, uint32_t uiSize, const void* pvData);
    static bool GetGlobalShaderConstant(const char* pcName, uint32_t& uiSize, const void*& pvData);
    // Library shut-down: one release for every registered constant.
    static void ReleaseAllGlobalShaderConstants();
};
