#pragma once
// The base of the small named values that tools and the game attach to named objects
// (NiObjectNET): it carries only the name by which its owner finds it. Each subclass adds one
// value. A plain NiExtraData is not copied by cloning: the clone shares it.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

#include <memory>

class NiExtraData : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public :
        // A null or empty name leaves the object unnamed.
        explicit NiExtraData(const char* pcName = nullptr);
    ~NiExtraData() override;

    const char* GetName() const { return m_pcName.get(); }
    void SetName(const char* pcName);

    // Whether the owner saves / clones it with itself.
    virtual bool IsStreamable() const { return true; }
    virtual bool IsCloneable() const { return true; }

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

    // Files before 5.0.0.11 chain the extra data of one owner: each object links the next.
    // The owner's post-link pass takes the successor from each object (clearing it).
    NiExtraData* TakeLegacyNext();

protected:
    void CopyMembers(NiExtraData* pkDest, CloningProcess& kCloning);

private:
    std::unique_ptr<char[]> m_pcName;
    // Old files only, between the link pass and the owner's post-link pass; every object of
    // the file is held by the stream until then.
    NiExtraData* m_pkLegacyNext = nullptr;
};

typedef NiPointer<NiExtraData> NiExtraDataPtr;
