#pragma once
// A scene-file object that carries one bounding-volume record between two marker words, so
// that the tests can write a volume into a real file, find its record bytes, and splice
// hand-made records into a file (a misaligned read shows at the second marker).
#include "engine/collision/BoundingVolume.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

#include <cstdint>
#include <vector>

namespace colltest
{
class VolumeHolder : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public : static constexpr uint32_t BEFORE = 0xB0D1E5A1u;
    static constexpr uint32_t AFTER = 0xE1D0C0DEu;

    VolumeHolder() = default;
    explicit VolumeHolder(BoundingVolume* pkVolume) : m_pkVolume(pkVolume) {}
    ~VolumeHolder() override;

    BoundingVolume* m_pkVolume = nullptr;
};

// Registers the holder's class name (once) and initialises the libraries.
void EnsureVolumeHolderClass();

// The file of one holder with the volume (the holder takes it over).
std::vector<uint8_t> SaveVolumeFile(BoundingVolume* pkVolume);
// The record bytes between the markers of such a file.
std::vector<uint8_t> RecordOf(const std::vector<uint8_t>& kFile);
// The file with its record replaced by other bytes.
std::vector<uint8_t> SpliceRecord(const std::vector<uint8_t>& kFile,
                                  const std::vector<uint8_t>& kRecord);
// Loads a file; the holder's volume is handed over through rpkVolume (null when none). False
// when the load failed.
bool LoadVolumeFile(const std::vector<uint8_t>& kFile, BoundingVolume*& rpkVolume);

// Little-endian record bytes.
class RecordBytes
{
public:
    RecordBytes& I32(int32_t i) { return Raw(&i, 4); }
    RecordBytes& U32(uint32_t u) { return Raw(&u, 4); }
    RecordBytes& F32(float f) { return Raw(&f, 4); }
    RecordBytes& Floats(std::initializer_list<float> kValues)
    {
        for (float f : kValues)
            F32(f);
        return *this;
    }
    RecordBytes& Raw(const void* pv, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(pv);
        m_kBytes.insert(m_kBytes.end(), p, p + n);
        return *this;
    }
    std::vector<uint8_t> m_kBytes;
};
} // namespace colltest
