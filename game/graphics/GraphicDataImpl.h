#pragma once
// The graphic-resource table: the catalogue of every graphics file of the cast folders (scene
// files, models with their animations, animation sequence files, trees and images), recorded
// once at start-up under a lower-case group (the folder relative to its cast folder) and name
// (the file title). Resources are loaded on first use, counted per user and unloaded when the
// last user releases them; one release balances each load, failed ones included.
#include "game/shell/Singleton.h"

#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class ActorManager;
class CSpeedTreeWrapper;
class DevImageConverter;
class NiAVObject;
class NiGeometry;
class NifStream;
class NiTexture;
class PathInterpolator;

// Resource kinds as stored in an entry.
enum GraphicDataKind : int32_t
{
    GRAPHICDATA_OTHER = 0,
    GRAPHICDATA_BMP = 1,
    GRAPHICDATA_PNG = 2,
    GRAPHICDATA_TGA = 3,
    GRAPHICDATA_DDS = 4,
    GRAPHICDATA_NIF = 5,
    GRAPHICDATA_KFM = 6,
    GRAPHICDATA_KF = 7,
    GRAPHICDATA_SPT = 8,
};

// One catalogued file and what is loaded of it.
class GraphicDataEntry : public NiRefObject
{
public:
    GraphicDataEntry();
    ~GraphicDataEntry() override;

    // Frees everything the entry holds (tree, actor manager, texture, stream, path
    // interpolators, dependencies); the use count, the shader and the pending flag stay.
    void Unload();
    // Null at or past the end of the dependency list.
    NiTexture* GetDependency(uint32_t index) const;
    uint32_t GetDependencyCount() const { return static_cast<uint32_t>(m_Dependencies.size()); }

    const std::string& GetPath() const { return m_Path; }
    int32_t GetKind() const { return m_Kind; }
    uint32_t GetId() const { return m_Id; }
    int32_t GetRootIndex() const { return m_RootIndex; }
    int32_t GetShader() const { return m_Shader; }
    uint32_t GetUseCount() const { return m_UseCount; }
    bool IsBackgroundLoadPending() const { return m_BackgroundPending; }
    ActorManager* GetActorManager() const;
    NiTexture* GetTexture() const;
    NifStream* GetStream() const { return m_Stream.get(); }
    CSpeedTreeWrapper* GetTree() const { return m_Tree.get(); }
    // The first top-level object of a loaded scene file, or null.
    NiAVObject* GetSceneRoot() const;

private:
    friend class GraphicDataImpl;
    struct PathInterpolatorTable;

    std::string m_Path;
    int32_t m_Kind = GRAPHICDATA_OTHER;
    uint32_t m_Id = 0;
    std::unique_ptr<CSpeedTreeWrapper> m_Tree;
    NiPointer<ActorManager> m_ActorManager;
    NiPointer<NiTexture> m_Texture;
    std::vector<NiPointer<NiTexture>> m_Dependencies;
    std::unique_ptr<NifStream> m_Stream;
    int32_t m_Shader = 0;
    uint32_t m_UseCount = 0;
    bool m_BackgroundPending = false;
    int32_t m_RootIndex = 0;
    std::unique_ptr<PathInterpolatorTable> m_PathInterpolators;
};

typedef NiPointer<GraphicDataEntry> GraphicDataEntryPtr;

class GraphicDataImpl
{
public:
    GraphicDataImpl();
    virtual ~GraphicDataImpl();
    GraphicDataImpl(const GraphicDataImpl&) = delete;
    GraphicDataImpl& operator=(const GraphicDataImpl&) = delete;

    // ---- set-up ----------------------------------------------------------------------------
    void AddRootFolder(const std::string& folder);
    const std::vector<std::string>& GetRootFolders() const { return m_RootFolders; }
    void SetTextureSubfolder(const std::string& name) { m_TextureSubfolder = name; }
    const std::string& GetTextureSubfolder() const { return m_TextureSubfolder; }
    void SetNormalMapping(bool on) { m_NormalMapping = on; }
    bool GetNormalMapping() const { return m_NormalMapping; }
    // Empties the table, installs the image converter (PNG reader in front) and scans every
    // cast folder. True.
    bool Initialize();
    // Empties the table; entries still referenced elsewhere live on with what they hold.
    void ClearAll();
    // The same for one group (passed lower case).
    void ClearGroup(const std::string& group);
    // Records a file; false (nothing changes) when the group already holds the name. The kind
    // string is "BMP", "PNG", "TGA", "DDS", "NIF", "KFM", "KF" or "SPT" (anything else: 0).
    bool AddEntry(const std::string& group, const std::string& name, const std::string& path,
                  const std::string& kind, int32_t rootIndex);
    static int32_t KindFromString(const std::string& kind);

    // ---- catalogue ---------------------------------------------------------------------------
    // Name and group in any case; a miss in the group is looked for in the group's texture
    // subfolder. Silent.
    GraphicDataEntry* FindEntry(const std::string& name, const std::string& group) const;
    bool Exists(const std::string& name, const std::string& group) const;
    int32_t GetKind(const std::string& name, const std::string& group) const;
    std::string GetPath(const std::string& name, const std::string& group) const;
    int32_t GetRootIndex(const std::string& name, const std::string& group) const;
    bool IsLoaded(const std::string& name, const std::string& group) const;
    // Groups are passed lower case here.
    uint32_t GetGroupSize(const std::string& group) const;
    std::string GetGroupName(uint32_t index) const;
    std::string GetEntryName(const std::string& group, uint32_t index) const;
    uint32_t CountLoadedInGroup(const std::string& group) const;
    uint32_t CountLoaded() const;
    uint32_t CountLoadedOfKindInGroup(int32_t kind, const std::string& group) const;
    uint32_t CountLoadedOfKind(int32_t kind) const;
    // The newest time stamp of the scanned files; -1 when none was time-stamped.
    int64_t GetNewestFileTime() const { return m_NewestFileTime; }
    // The converter made by Initialize while it is the engine's current one, else null.
    DevImageConverter* GetImageConverter() const;

    // ---- loading -----------------------------------------------------------------------------
    // Raises the use count (also when the load fails); true when the resource is loaded or
    // was loaded before. The dependencies are textures of the same group kept with it.
    bool LoadResource(const std::string& name, const std::string& group,
                      const std::vector<std::string>& dependencies = {});
    // One use fewer; at 0 the resource is unloaded. False when the count was 0 already.
    bool ReleaseResource(const std::string& name, const std::string& group);
    void LoadGroup(const std::string& group);
    // The texture of an image resource, loaded when needed; raises the use count.
    NiTexture* GetTexture(const std::string& name, const std::string& group);
    bool ApplyTexture(const std::string& name, const std::string& group, NiAVObject* node,
                      uint32_t slot);
    // 0 none applied, 1 a normal map at least once, 2 a height map at least once.
    int32_t ApplyDetailMaps(NiAVObject* node, const std::string& group, uint32_t firstSlot);
    bool LoadScene(const std::string& name, const std::string& group);
    void EnterRootFolder(const std::string& group, int32_t rootIndex);
    void LeaveRootFolder();
    bool IsLoading() const { return m_Loading; }
    void StartBackgroundLoad(const std::string& name, const std::string& group);
    void StartBackgroundLoadGroup(const std::string& group);
    float GetLoadedFraction(const std::string& name, const std::string& group) const;
    PathInterpolator* GetPathInterpolator(uint32_t key, const std::string& name,
                                          const std::string& group) const;
    // Builds the path interpolator of an animated track of a loaded model: the interpolator
    // whose target text is the given one in the model's sequence stored under the key. False
    // when the entry, the sequence or a fitting track is missing or the key is taken.
    bool ExtractPathInterpolator(uint32_t key, const std::string& name, const std::string& group,
                                 const std::string& target, uint32_t flag);

    // A test hook: loads of the pair fail as a damaged file would.
    void SetUnavailable(const std::string& group, const std::string& name, bool unavailable);

private:
    struct NameMap;
    struct GroupMap;

    // A file found below a cast folder: its path (the folder's text, then the names) and the
    // length of its own name.
    using FoundPath = std::pair<std::string, size_t>;

    void ScanFolder();
    // Records the files of one kind (extension in any letter case) of the walk, in its order.
    void ScanKind(const std::string& base, const std::vector<FoundPath>& files,
                  const std::string& kind, int32_t rootIndex);
    bool LoadByKind(GraphicDataEntry& entry, const std::string& name, const std::string& group);
    bool LoadModel(GraphicDataEntry& entry, const std::string& name, const std::string& group);
    bool LoadSceneFile(GraphicDataEntry& entry, const std::string& name,
                       const std::string& group);
    bool LoadTree(GraphicDataEntry& entry, const std::string& group);
    bool LoadImage(GraphicDataEntry& entry);
    void AppendDependencies(GraphicDataEntry& entry, const std::vector<std::string>& names,
                            const std::string& group);
    void ClearNameMap(NameMap& names);

    std::vector<std::string> m_RootFolders;
    std::string m_TextureSubfolder;
    int64_t m_NewestFileTime = -1;
    std::unique_ptr<GroupMap> m_Groups;
    // Held by the engine's converter registry, which keeps it for the rest of the run (and lets
    // it go when the engine shuts down): used only while the registry still holds it.
    DevImageConverter* m_Converter = nullptr;
    bool m_Loading = false;
    bool m_NormalMapping = false;
    std::set<std::pair<std::string, std::string>> m_Unavailable;
};

// Appends every shape at or below the object, depth first.
void CollectGeometry(NiAVObject* object, std::vector<NiGeometry*>& shapes);

TAMBER_DECLARE_SYSTEM(GRAPHICDATA, GraphicDataImpl)
