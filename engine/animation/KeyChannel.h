#pragma once
// One key channel of a key-data object: the key array (owned, freed through its family), its
// count, interpolation type and stride, for one key content. It reads and writes the channel's
// stream form: u32 count; when not 0, u32 type and the keys.
#include "engine/animation/AnimationKeys.h"

#include <cstdint>

class NifStream;
template <class T> class NiTPrimitiveArray;

class KeyChannel
{
public:
    explicit KeyChannel(uint32_t uiContent) : m_uiContent(uiContent) {}
    ~KeyChannel() { Free(); }
    KeyChannel(const KeyChannel&) = delete;
    KeyChannel& operator=(const KeyChannel&) = delete;

    uint32_t GetContent() const { return m_uiContent; }
    uint32_t GetCount() const { return m_uiNumKeys; }
    AnimationKey* GetKeys() const { return m_pkKeys; }
    uint32_t GetType() const { return m_uiType; }
    uint8_t GetStride() const { return m_ucStride; }
    bool HasKeys() const { return m_pkKeys && m_uiNumKeys; }

    // Takes the array without freeing the old one. A null array or a count of 0 (and, with
    // bTypeRequired, a type of 0) clears the channel; an array refused that way is freed, since
    // its ownership was handed over.
    void SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType, bool bTypeRequired = false);
    // Frees the old array first.
    void ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType,
                     bool bTypeRequired = false);
    void Free();

    // uiImpliedType >= 0 means the stream holds no type (older files) and that type applies.
    void Load(NifStream& kStream, int32_t iImpliedType = -1);
    void Save(NifStream& kStream);
    bool IsEqual(const KeyChannel& kOther) const;
    // The keys of [start, end] shifted to begin at 0, into an empty channel.
    void CopyRangeInto(KeyChannel& kDest, float fStart, float fEnd) const;
    // EnsureKeysAt over the channel (the array and count are replaced).
    void EnsureKeysAt(float fStart, float fEnd);

private:
    uint32_t m_uiContent;
    uint32_t m_uiNumKeys = 0;
    AnimationKey* m_pkKeys = nullptr;
    uint32_t m_uiType = 0;
    uint8_t m_ucStride = 0;
};
