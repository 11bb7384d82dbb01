#pragma once
// Named moments of an animation clip: text keys (time, text). "morph:" keys drive the
// synchronised morph between sequences; other texts are looked up by name.
#include "engine/main/NiExtraData.h"

#include <cstdint>
#include <memory>

class NiTextKey
{
public:
    NiTextKey() = default;
    NiTextKey(float fTime, const char* pcText);

    float GetTime() const { return m_fTime; }
    void SetTime(float fTime) { m_fTime = fTime; }
    const char* GetText() const { return m_pcText.get(); }
    void SetText(const char* pcText);

private:
    float m_fTime = 0.0f;
    std::unique_ptr<char[]> m_pcText;
};

class NiTextKeyExtraData : public NiExtraData
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiTextKeyExtraData();
    // Takes the keys.
    NiTextKeyExtraData(std::unique_ptr<NiTextKey[]> pkKeys, uint32_t uiNumKeys);
    ~NiTextKeyExtraData() override;

    uint32_t GetNumKeys() const { return m_uiNumKeys; }
    NiTextKey* GetKeys() const { return m_pkKeys.get(); }
    const NiTextKey* GetKeyAt(uint32_t uiIndex) const
    {
        return uiIndex < m_uiNumKeys ? &m_pkKeys[uiIndex] : nullptr;
    }
    void SetKeys(std::unique_ptr<NiTextKey[]> pkKeys, uint32_t uiNumKeys);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiTextKeyExtraData* pkDest, CloningProcess& kCloning);

private:
    uint32_t m_uiNumKeys = 0;
    std::unique_ptr<NiTextKey[]> m_pkKeys;
};

typedef NiPointer<NiTextKeyExtraData> NiTextKeyExtraDataPtr;
