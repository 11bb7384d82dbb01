#pragma once
// Turns an engine texture into the device texture a stage binds, making the texture's
// renderer data on first use.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>

class NiDX9Renderer;
class NiTexture;
namespace platform
{
class IDirect3DBaseTexture9;
class IDirect3DDevice9;
} // namespace platform

class NiDX9TexturePreparer : public NiRefObject
{
public:
    explicit NiDX9TexturePreparer(NiDX9Renderer* pkRenderer);
    ~NiDX9TexturePreparer() override;

    virtual uint32_t GetReserved() const { return 0; }
    // Both outputs false first; null for a null texture or one without usable data.
    virtual platform::IDirect3DBaseTexture9* PrepareTexture(NiTexture* pkTexture, bool& bChanged,
                                                            bool& bMultiLevel);
    virtual bool PrecacheTexture(NiTexture* pkTexture);
    // The engine format index of the texture's data; 14 when there is none.
    virtual uint32_t GetTextureFormat(NiTexture* pkTexture);

protected:
    platform::IDirect3DDevice9* m_pkDevice; // counted
    NiDX9Renderer* m_pkRenderer;
};

typedef NiPointer<NiDX9TexturePreparer> NiDX9TexturePreparerPtr;
