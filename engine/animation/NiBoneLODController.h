#pragma once
// Bone level of detail for a skinned character: the controller sits on the skeleton's root
// node and knows, per level, which bones keep being updated and which skin geometries are
// shown, each with a skin instance made for that level (level 0 is the finest; every higher
// level drops more bones and hands their vertex weights to active ancestors). The controllers
// are built from "NiBoneLOD#..." string tags that the art package leaves in the scene. A
// class-wide forced level, when set, overrides every controller's level on its update.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiTimeController.h"

#include <cstdint>
#include <vector>

class NiAVObject;
class NiGeometry;
class NiNode;
class NiSkinInstance;

class NiBoneLODController : public NiTimeController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    struct SkinLODEntry
    {
        NiGeometry* m_pkGeometry = nullptr; // not counted: the all-skins list holds it
        NiPointer<NiSkinInstance> m_spSkinInstance;
    };

    static constexpr const char* kErrorTitle = "Bone LOD Creation Error";
    // Tags naming a level above this are not taken as tags.
    static constexpr int32_t kMaxTagLevel = 255;

    NiBoneLODController();
    ~NiBoneLODController() override;

    // False, changing nothing, without levels, for the current level, and for a level that is
    // neither -1 (none: every managed geometry hidden) nor below the number of levels.
    bool SetBoneLOD(int32_t iLOD);
    int32_t GetBoneLOD() const { return m_iLOD; }
    uint32_t GetNumLODs() const { return m_uiNumLODs; }

    // The class-wide forced level (-1: not forced).
    static void SetGlobalLOD(int32_t iLOD);
    static int32_t GetGlobalLOD();

    // Builds one controller per tagged bone root of the scene; artists' errors go to the
    // engine's message box. False when there is no bone root or a root could not be built.
    static bool CreateBoneLODControllers(NiAVObject* pkSceneRoot);

    void RemoveSkin(NiGeometry* pkGeometry);
    // Every entry of every level, in level order.
    void GetSkinData(std::vector<NiGeometry*>& kGeometries,
                     std::vector<NiSkinInstance*>& kSkinInstances) const;
    uint32_t GetBoneLevelCount() const { return static_cast<uint32_t>(m_kBoneArray.size()); }
    const std::vector<NiNode*>& GetBonesAt(uint32_t uiLevel) const { return m_kBoneArray[uiLevel]; }
    uint32_t GetSkinLevelCount() const { return static_cast<uint32_t>(m_kSkinArray.size()); }
    const std::vector<SkinLODEntry>& GetSkinsAt(uint32_t uiLevel) const { return m_kSkinArray[uiLevel]; }
    uint32_t GetSkinSetCount() const { return static_cast<uint32_t>(m_kSkinSet.size()); }
    NiGeometry* GetSkinSetAt(uint32_t uiIndex) const { return m_kSkinSet[uiIndex]; }

    // Applies the forced level when one is set.
    void Update(float fTime) override;
    bool TargetIsRequiredType() const override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void PostLinkObject(NifStream& kStream) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    class Builder;
    void CopyMembers(NiBoneLODController* pkDest, CloningProcess& kCloning);
    void ClearLists();

    int32_t m_iLOD = -1;
    uint32_t m_uiNumLODs = 0;
    // Bones are not counted: they live below the target, which owns this controller.
    std::vector<std::vector<NiNode*>> m_kBoneArray;
    std::vector<std::vector<SkinLODEntry>> m_kSkinArray;
    std::vector<NiPointer<NiGeometry>> m_kSkinSet;

    static int32_t ms_iGlobalLOD;
};

typedef NiPointer<NiBoneLODController> NiBoneLODControllerPtr;
