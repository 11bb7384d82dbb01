#pragma once
// The object palette of this engine: lookups are cached in a hash map (37 buckets, names
// copied) and a name that is not cached is searched for under the scene root. The map and the
// root hold plain pointers: the palette belongs to the scene graph it indexes.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiAVObjectPalette.h"
#include "engine/main/NiTMap.h"

class NiDefaultAVObjectPalette : public NiAVObjectPalette
{
    NiDeclareRTTI NiDeclareStream

        public : explicit NiDefaultAVObjectPalette(NiAVObject* pkScene = nullptr);
    ~NiDefaultAVObjectPalette() override;

    // The cached entry, else the first object of that name under the root (then cached).
    NiAVObject* GetAVObject(const char* pcName) override;
    // A null object removes the name.
    void SetAVObject(const char* pcName, NiAVObject* pkObject) override;
    virtual void SetScene(NiAVObject* pkScene);
    virtual NiAVObject* GetScene() const;

    uint32_t GetCount() const { return m_kHash.GetCount(); }
    const NiTStringPointerMap<NiAVObject*>& GetMap() const { return m_kHash; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    NiTStringPointerMap<NiAVObject*> m_kHash;
    NiAVObject* m_pkScene;
};

typedef NiPointer<NiDefaultAVObjectPalette> NiDefaultAVObjectPalettePtr;
