#pragma once
// The bone matrices the renderer computes for one skin instance, kept in the skin instance's
// first renderer-data slot: the matrix array (4 x 4 or 3 x 4 floats per bone), its capacity in
// bones, the layout (registers per bone: 4 for 4 x 4 matrices, any other value 3 x 4) and the
// optional skin-to-world matrix.
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>
#include <memory>

class NiSkinInstance;

struct NiDX9BoneMatrixCache
{
    std::unique_ptr<float[]> m_pfMatrices;
    uint32_t m_uiCapacity = 0;  // bones
    uint32_t m_uiRegisters = 0; // layout kind
    bool m_bTransposed = false; // 4 x 4 only: rows hold the axes' components
    std::unique_ptr<platform::D3DMATRIX> m_spWorld;

    uint32_t GetFloatsPerBone() const { return m_uiRegisters == 4 ? 16u : 12u; }
    const float* GetBone(uint32_t uiBone) const
    {
        return uiBone < m_uiCapacity ? m_pfMatrices.get() + uiBone * GetFloatsPerBone() : nullptr;
    }

    // The skin's cache, or null.
    static NiDX9BoneMatrixCache* Get(const NiSkinInstance* pkSkin);
    // The skin's cache, made when absent.
    static NiDX9BoneMatrixCache* Acquire(NiSkinInstance* pkSkin);
    // Frees the skin's cache.
    static void Purge(NiSkinInstance* pkSkin);
};
