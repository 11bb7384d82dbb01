#pragma once
// The engine's own image reader: a scene-graph file (".nif") holding exactly one NiPixelData,
// so that converted images can be stored in the engine's file format.
#include "engine/main/ImageReader.h"

#include <memory>

class NifStream;

class NIFImageReader : public ImageReader
{
public:
    NIFImageReader();
    ~NIFImageReader() override;

    // ".nif", any letter case.
    bool CanRead(const char* pcExtension) const override;
    // The file's single pixel data object, or null (several top-level objects, or one that is
    // not pixel data, or a file that does not load). The pixel data to reuse is not used.
    NiPixelData* ReadFile(BinaryStream& kFile, NiPixelData* pkReuse) override;
    bool ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                    PixelFormatDesc& kFormat, bool& rbMipmapped) override;

private:
    // The file's single pixel data object, held by the stream; null otherwise.
    NiPixelData* LoadSingle(BinaryStream& kFile);

    std::unique_ptr<NifStream> m_spStream;
};
