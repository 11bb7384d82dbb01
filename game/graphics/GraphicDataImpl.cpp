/*
 * Keeps a catalogue of the graphic files found below a list of root folders and loads them on
 * request. Initialize scans the folders into a two-level table, group first and then name, both in
 * lower case. LoadResource finds an entry, counts a use and branches by kind to a loader that
 * fills one of the entry's slots; ReleaseResource gives the use back, and the last one empties the
 * entry but leaves it catalogued. The loaders share the m_Loading flag and the image search
 * folder, which EnterRootFolder sets and LeaveRootFolder resets around a file read. Scenes can
 * also be started in the background, and the next LoadResource then collects them.
 */
#include "game/graphics/GraphicDataImpl.h"

#include "game/data/LogFiles.h"
#include "game/environment/CSpeedTreeWrapper.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/graphics/DevImageConverter.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/PathInterpolator.h"

#include "engine/animation/ActorManager.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/animation/NiInterpolator.h"
#include "engine/app/NiApplication.h"
#include "engine/dx9/JPEGImageReader.h"
#include "engine/dx9/PNGImageReader.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NifStream.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/FileTime.h"

#include <atomic>
#include <list>
#include <map>
#include <unordered_set>
#include <vector>

TAMBER_DEFINE_SYSTEM(GRAPHICDATA, GraphicDataImpl)

namespace
{
// Every camera in a loaded scene lets go of the scene it shows. A camera that sits inside its
// own scene would otherwise keep the whole graph alive once the table lets go of it.
void DetachCameraScenes(NifStream& stream)
{
    // Ends the walk when the graph loops, as it does when a camera's scene contains that same
    // camera, and keeps shared nodes from being visited twice.
    std::unordered_set<const NiObject*> seen;
    // Held: a detached scene may have had its camera as its only owner.
    std::vector<NiPointer<NiAVObject>> pending;
    // Drops null as well as repeats, so failed casts, empty child slots and cameras without a
    // scene can be passed in unchecked.
    auto push = [&](NiAVObject* object)
    {
        if (object && seen.insert(object).second)
            pending.push_back(object);
    };
    // Every object of the stream is a starting point, not just the first, so cameras that hang
    // below no listed root are reached too.
    for (uint32_t i = 0; i < stream.GetObjectCount(); ++i)
        push(NiDynamicCast(NiAVObject, stream.GetObjectAt(i)));
    while (!pending.empty())
    {
        // The copy has to be taken before pop_back, which destroys the list's own reference and
        // could free the object while it is being examined.
        const NiPointer<NiAVObject> held = pending.back();
        pending.pop_back();
        NiAVObject* object = held;
        if (NiNode* node = NiDynamicCast(NiNode, object))
        {
            for (uint32_t i = 0; i < node->GetChildCount(); ++i)
                push(node->GetChildAt(i));
        }
        else if (NiCamera* camera = NiDynamicCast(NiCamera, object))
        {
            // The scene goes on the list before the camera lets go of it; the other way round, its
            // last reference could be gone before its own cameras are visited.
            push(camera->GetScene());
            camera->SetScene(nullptr);
        }
    }
}

constexpr char16_t kSourceFile[] = u"GraphicData.cpp";
// KindFromString turns a position into a kind by adding one, so "BMP" is 1, "KFM" is 6 and "SPT"
// is 8. The order has to stay in step with the GRAPHICDATA_ constants that LoadByKind switches on.
constexpr const char* kKindStrings[] = {"BMP", "PNG", "TGA", "DDS", "NIF", "KFM", "KF", "SPT"};
// The order of the kind scans: a kind found earlier keeps the name.
constexpr const char* kScanOrder[] = {"KFM", "NIF", "KF", "SPT", "BMP", "TGA", "PNG", "DDS"};

// Values stored in an entry's m_Shader. LoadModel chooses between 1, 7 and 60, LoadSceneFile
// between 11 and 13, depending on which extra maps were found.
constexpr int32_t kShaderLitSkinning = 1;
constexpr int32_t kShaderLitSkinningNBT = 7;
constexpr int32_t kShaderStandardNBT = 11;
constexpr int32_t kShaderStandardNBTParallax = 13;
constexpr int32_t kShaderFurSkinning = 60;

// Atomic, so entries created on different threads still get different ids. fetch_add returns the
// old value, which gives the first entry 0.
std::atomic<uint32_t> g_nextEntryId{0};

// Changes A to Z only and leaves other bytes alone, whatever the locale. Catalogue keys and
// lookups both go through it, which is what makes lookups ignore case.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string MediaPath(const std::string& path)
{
    return NiApplication::MakeMediaPath(path.c_str());
}

TextureFormatPrefs ResourcePrefs()
{
    TextureFormatPrefs prefs;
    prefs.m_uiPixelLayout = TextureFormatPrefs::PIX_DEFAULT;
    prefs.m_uiMipMapped = TextureFormatPrefs::YES;
    prefs.m_uiAlphaFormat = TextureFormatPrefs::ALPHA_DEFAULT;
    return prefs;
}

void SetSource(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSourceFile;
    log.m_Line = line;
}

// Console entry with the group in place of the first "#" and the name in place of the second.
void ConsoleGroupName(uint32_t line, std::u16string_view message, const std::string& group,
                      const std::string& name)
{
    // Set even when the log is not verbose, so the recorded source position changes although
    // nothing is written.
    SetSource(line);
    LogFiles& log = LOGFILES();
    if (!log.IsVerbose())
        return;
    // Translation comes first, while the text still has its marks; then the inner call fills in
    // the group and the outer one the name. With "npc" and "wolf", "(#/#)" ends as "(npc/wolf)".
    log.WriteConsoleEntry(log.PutArgument(
        log.PutArgument(log.Translate(message), platform::Cp1252ToUtf16(group)),
        platform::Cp1252ToUtf16(name)));
}

// The hash maps of the table: h = h * 33 + c over the key's bytes (signed), new keys at the
// head of their bucket, iteration by ascending bucket and from each bucket's head. The order
// of the index queries follows from it.
template <class T>
class BucketMap
{
public:
    // The number of buckets stays fixed for the life of the map and must not be zero, because
    // Bucket takes a remainder by it. Another number would also change the iteration order.
    explicit BucketMap(size_t buckets) : m_Buckets(buckets) {}

    // The pointer stays good while other keys come and go, since list elements do not move; it
    // ends with the erasure of its own key or with Clear.
    T* Find(const std::string& key)
    {
        for (auto& item : Bucket(key))
            if (item.first == key)
                return &item.second;
        return nullptr;
    }
    const T* Find(const std::string& key) const
    {
        return const_cast<BucketMap*>(this)->Find(key);
    }
    // Does not look for an existing key. Callers use Find first; a second insert under the same
    // key would hide the older value and count twice in Size.
    T& Insert(const std::string& key, T value)
    {
        auto& bucket = Bucket(key);
        bucket.emplace_front(key, std::move(value));
        ++m_Size;
        return bucket.front().second;
    }
    bool Erase(const std::string& key)
    {
        auto& bucket = Bucket(key);
        for (auto it = bucket.begin(); it != bucket.end(); ++it)
            if (it->first == key)
            {
                bucket.erase(it);
                --m_Size;
                return true;
            }
        return false;
    }
    void Clear()
    {
        for (auto& bucket : m_Buckets)
            bucket.clear();
        m_Size = 0;
    }
    size_t Size() const { return m_Size; }
    // The index-th element in iteration order, or null.
    const std::pair<std::string, T>* At(size_t index) const
    {
        // Counts index down over the elements, so the cost grows with the position. With buckets
        // of 2, 0 and 3 elements, index 3 passes both elements of the first bucket and one of the
        // third, and returns the third bucket's second.
        for (const auto& bucket : m_Buckets)
            for (const auto& item : bucket)
                if (index-- == 0)
                    return &item;
        return nullptr;
    }
    template <class F>
    void ForEach(F f)
    {
        // The callback may change values but must not insert or erase in this map, as that could
        // invalidate the running iterators. ClearAll and ClearNameMap therefore empty the map only
        // after the walk.
        for (auto& bucket : m_Buckets)
            for (auto& item : bucket)
                f(item.first, item.second);
    }

private:
    std::list<std::pair<std::string, T>>& Bucket(const std::string& key)
    {
        // Unsigned arithmetic wraps, so long keys are well defined, and the signed cast fixes how
        // bytes above 127 count on every platform. "ab" gives 97 * 33 + 98 = 3299, which is bucket
        // 67 of 101 or bucket 10 of 11.
        uint32_t h = 0;
        for (char c : key)
            h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        return m_Buckets[h % m_Buckets.size()];
    }

    std::vector<std::list<std::pair<std::string, T>>> m_Buckets;
    size_t m_Size = 0;
};
} // namespace

// The entries of one group by lower-case name. It holds counted pointers, so an entry that someone
// else still holds outlives its removal from here.
struct GraphicDataImpl::NameMap : BucketMap<GraphicDataEntryPtr>
{
    NameMap() : BucketMap(101) {}
};

// Owns the name table of each group; erasing a group destroys its table, and pointers to that
// table end with it.
struct GraphicDataImpl::GroupMap : BucketMap<std::unique_ptr<NameMap>>
{
    GroupMap() : BucketMap(11) {}
};

// Paths taken out of an actor's sequences, keyed by the sequence number given to
// ExtractPathInterpolator.
struct GraphicDataEntry::PathInterpolatorTable : std::map<uint32_t, NiPointer<PathInterpolator>>
{
};

// ---- GraphicDataEntry ----------------------------------------------------------------------------

GraphicDataEntry::GraphicDataEntry() : m_Id(g_nextEntryId.fetch_add(1)) {}

GraphicDataEntry::~GraphicDataEntry()
{
    Unload();
}

// Gives up the loaded data but keeps path, kind and root index, so the entry can be loaded again.
// Slots that are already empty are passed over, which lets the destructor run it again after a
// release.
void GraphicDataEntry::Unload()
{
    if (m_Tree)
    {
        // The plant system was given a bare pointer in LoadTree, so the tree has to be taken out
        // there before it is destroyed.
        PLANTSYSTEM().RemoveTree(m_Tree.get());
        m_Tree.reset();
    }
    m_ActorManager = nullptr;
    m_Texture = nullptr;
    if (m_Stream)
    {
        // A background load that was never collected is finished first, because the stream must
        // not be destroyed or searched for cameras while it is still being filled.
        if (m_Stream->GetLoadState() != NifStream::kIdle || m_BackgroundPending)
            m_Stream->BackgroundLoadFinish();
        // Needs the stream's object list, so it comes before the reset.
        DetachCameraScenes(*m_Stream);
        m_Stream.reset();
    }
    m_PathInterpolators.reset();
    m_Dependencies.clear();
}

NiTexture* GraphicDataEntry::GetDependency(uint32_t index) const
{
    // Null stands for an index past the end and also for a dependency whose texture could not be
    // had, since AppendDependencies keeps a slot for it.
    return index < m_Dependencies.size() ? m_Dependencies[index].operator->() : nullptr;
}

ActorManager* GraphicDataEntry::GetActorManager() const
{
    return m_ActorManager;
}

NiTexture* GraphicDataEntry::GetTexture() const
{
    return m_Texture;
}

NiAVObject* GraphicDataEntry::GetSceneRoot() const
{
    // While a background load is pending the object list may be incomplete, so no root is given
    // out until LoadScene has collected it.
    if (!m_Stream || m_BackgroundPending || m_Stream->GetObjectCount() == 0)
        return nullptr;
    // The root is the stream's first object; if that is not a scene object, the cast gives null.
    return NiDynamicCast(NiAVObject, m_Stream->GetObjectAt(0));
}

// ---- set-up and catalogue --------------------------------------------------------------------------

GraphicDataImpl::GraphicDataImpl() : m_Groups(new GroupMap) {}

GraphicDataImpl::~GraphicDataImpl()
{
    // The engine's converter registry keeps its own reference to the converter; it may already
    // be gone at process exit, so it is not touched here.
    ClearAll();
}

void GraphicDataImpl::AddRootFolder(const std::string& folder)
{
    // The position in this list becomes the root index of the entries found there. Files in the
    // folder are catalogued at the next scan, not here.
    m_RootFolders.push_back(folder);
}

bool GraphicDataImpl::Initialize()
{
    // The root folders have to be added before this call. Old entries go first because AddEntry
    // refuses known names, which would otherwise keep their earlier paths.
    ClearAll();
    m_Converter = new DevImageConverter;
    NiImageConverter::SetImageConverter(m_Converter);
    m_Converter->AddReader(new PNGImageReader);
    m_Converter->AddReader(new JPEGImageReader);
    ScanFolder();
    return true;
}

DevImageConverter* GraphicDataImpl::GetImageConverter() const
{
    // Gives the converter only while the engine still has this one installed; if another has
    // replaced it, EnterRootFolder leaves the search folder alone.
    return m_Converter && NiImageConverter::GetImageConverter() == m_Converter ? m_Converter
                                                                               : nullptr;
}

void GraphicDataImpl::ClearNameMap(NameMap& names)
{
    names.ForEach([](const std::string&, GraphicDataEntryPtr& entry) {
        // Streams are emptied here and not left to the entry's destructor, because an entry still
        // held elsewhere survives names.Clear().
        if (NifStream* stream = entry->GetStream())
        {
            if (stream->GetLoadState() != NifStream::kIdle || entry->m_BackgroundPending)
            {
                stream->BackgroundLoadFinish();
                entry->m_BackgroundPending = false;
            }
            // Cameras are found through the object list, so this has to happen before
            // RemoveAllObjects empties it.
            DetachCameraScenes(*stream);
            stream->RemoveAllObjects();
        }
    });
    names.Clear();
}

void GraphicDataImpl::ClearAll()
{
    m_Groups->ForEach([this](const std::string&, std::unique_ptr<NameMap>& names) {
        ClearNameMap(*names);
    });
    m_Groups->Clear();
}

void GraphicDataImpl::ClearGroup(const std::string& group)
{
    // The group is matched exactly as given, without lower-casing, and an unknown group is
    // ignored.
    std::unique_ptr<NameMap>* names = m_Groups->Find(group);
    if (!names)
        return;
    ClearNameMap(**names);
    m_Groups->Erase(group);
}

int32_t GraphicDataImpl::KindFromString(const std::string& kind)
{
    // Whole strings are compared, in upper case, so "KF" does not match "KFM". "TGA" sits at
    // position 2 and gives 3; an unknown string gives GRAPHICDATA_OTHER, which LoadByKind treats
    // as an image.
    for (int32_t i = 0; i < 8; ++i)
        if (kind == kKindStrings[i])
            return i + 1;
    return GRAPHICDATA_OTHER;
}

bool GraphicDataImpl::AddEntry(const std::string& group, const std::string& name,
                               const std::string& path, const std::string& kind,
                               int32_t rootIndex)
{
    // The first entry under a name wins. With rock.nif and rock.dds in one group, the NIF scan
    // runs first, so "rock" is the scene and the DDS file is refused with false. Keys are stored
    // as given and must be lower case for FindEntry to match them.
    std::unique_ptr<NameMap>* names = m_Groups->Find(group);
    if (names && (*names)->Find(name))
        return false;
    GraphicDataEntryPtr entry = new GraphicDataEntry;
    entry->m_Path = path;
    entry->m_Kind = KindFromString(kind);
    entry->m_RootIndex = rootIndex;
    // The group is created only once there is an entry to put in it, so no empty groups arise
    // here.
    if (!names)
        names = &m_Groups->Insert(group, std::make_unique<NameMap>());
    (*names)->Insert(name, entry);
    return true;
}

void GraphicDataImpl::ScanFolder()
{
    // Only this group is rebuilt from nothing. In the others a repeated scan adds new names and
    // leaves known ones untouched.
    ClearGroup(".");
    // Folders are taken in list order, so a name in an earlier folder hides the same group and
    // name in a later one.
    for (size_t i = 0; i < m_RootFolders.size(); ++i)
    {
        if (m_RootFolders[i].empty())
            continue;
        // One walk of the folder serves every kind: each kind takes its files in the walk's
        // order, the kinds one after the other.
        const std::string base = m_RootFolders[i] + "/";
        std::vector<FoundPath> files;
        // The length of the file name is kept so that ScanKind can cut the name off the end of the
        // path.
        ForEachFile(base, true, [&](const std::string& path, const std::string& name)
                    { files.push_back({path, name.size()}); });
        for (const char* kind : kScanOrder)
            ScanKind(base, files, kind, static_cast<int32_t>(i));
    }
}

void GraphicDataImpl::ScanKind(const std::string& base, const std::vector<FoundPath>& files,
                               const std::string& kind, int32_t rootIndex)
{
    for (const auto& [file, nameLength] : files)
    {
        // Tests the file name alone. For "data/npc/wolf.nif" with a name length of 8, 17 - 8 = 9
        // leaves "wolf.nif".
        if (!HasExtension(std::string_view(file).substr(file.size() - nameLength), kind))
            continue;
        std::string name, group;
        if (!FileTitle(file, name) || !RelativeFolder(file, base.size(), group))
            continue;
        group = Lower(group);
        name = Lower(name);
        const std::string path = Lower(file);
        // Read with the path's original spelling and before AddEntry, so a file whose name is
        // already taken still counts towards the newest time. A stamp of -1 is left out.
        const int64_t stamp = platform::GetLocalFileTime(file);
        if (stamp != -1 && stamp > m_NewestFileTime)
            m_NewestFileTime = stamp;
        AddEntry(group, name, path, kind, rootIndex);
    }
}

GraphicDataEntry* GraphicDataImpl::FindEntry(const std::string& name,
                                             const std::string& group) const
{
    // The lookup behind all queries by name. The group itself is tried first, then the texture
    // subfolder below it, so a texture there can be asked for by its parent group. The table keeps
    // ownership of the result.
    const std::string lowerName = Lower(name);
    const std::string lowerGroup = Lower(group);
    if (const std::unique_ptr<NameMap>* names = m_Groups->Find(lowerGroup))
        if (const GraphicDataEntryPtr* entry = (*names)->Find(lowerName))
            return *entry;
    // m_TextureSubfolder is joined on without lower-casing, so it has to be lower case to match
    // the catalogued groups.
    if (const std::unique_ptr<NameMap>* names =
            m_Groups->Find(lowerGroup + "/" + m_TextureSubfolder))
        if (const GraphicDataEntryPtr* entry = (*names)->Find(lowerName))
            return *entry;
    return nullptr;
}

bool GraphicDataImpl::Exists(const std::string& name, const std::string& group) const
{
    return FindEntry(name, group) != nullptr;
}

int32_t GraphicDataImpl::GetKind(const std::string& name, const std::string& group) const
{
    if (const GraphicDataEntry* entry = FindEntry(name, group))
        return entry->m_Kind;
    ConsoleGroupName(__LINE__, u"graphicdata: no entry available (#/#)", group, name);
    // 0 lies outside the range 1 to 8 that KindFromString gives to known kinds.
    return 0;
}

std::string GraphicDataImpl::GetPath(const std::string& name, const std::string& group) const
{
    if (const GraphicDataEntry* entry = FindEntry(name, group))
        return entry->m_Path;
    ConsoleGroupName(__LINE__, u"graphicdata: no entry available (#/#)", group, name);
    return std::string();
}

int32_t GraphicDataImpl::GetRootIndex(const std::string& name, const std::string& group) const
{
    if (const GraphicDataEntry* entry = FindEntry(name, group))
        return entry->m_RootIndex;
    ConsoleGroupName(__LINE__, u"graphicdata: no entry available (#/#)", group, name);
    // 0 is also the index of the first root folder; Exists tells the two cases apart.
    return 0;
}

bool GraphicDataImpl::IsLoaded(const std::string& name, const std::string& group) const
{
    if (const GraphicDataEntry* entry = FindEntry(name, group))
        return entry->m_UseCount != 0;
    SetSource(__LINE__);
    LOGFILES().LogDebugArgs(false, u"graphic resource not available (#/#)",
                            platform::Cp1252ToUtf16(group), platform::Cp1252ToUtf16(name));
    return false;
}

uint32_t GraphicDataImpl::GetGroupSize(const std::string& group) const
{
    // Takes the group's exact lower-case key, unlike the lookups by name. Files in its texture
    // subfolder form a group of their own and are not counted.
    const std::unique_ptr<NameMap>* names = m_Groups->Find(group);
    return names ? static_cast<uint32_t>((*names)->Size()) : 0;
}

std::string GraphicDataImpl::GetGroupName(uint32_t index) const
{
    // An index holds only until the table changes, since a new key goes to the head of its bucket
    // and shifts those after it. Past the end the result is an empty string.
    const auto* item = m_Groups->At(index);
    return item ? item->first : std::string();
}

std::string GraphicDataImpl::GetEntryName(const std::string& group, uint32_t index) const
{
    const std::unique_ptr<NameMap>* names = m_Groups->Find(group);
    if (!names)
        return std::string();
    const auto* item = (*names)->At(index);
    return item ? item->first : std::string();
}

uint32_t GraphicDataImpl::CountLoadedInGroup(const std::string& group) const
{
    uint32_t count = 0;
    const uint32_t size = GetGroupSize(group);
    // Each step walks the table again to reach index i, so the time grows with the square of the
    // group's size.
    for (uint32_t i = 0; i < size; ++i)
        if (IsLoaded(GetEntryName(group, i), group))
            ++count;
    return count;
}

uint32_t GraphicDataImpl::CountLoaded() const
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_Groups->Size(); ++i)
        count += CountLoadedInGroup(GetGroupName(i));
    return count;
}

uint32_t GraphicDataImpl::CountLoadedOfKindInGroup(int32_t kind, const std::string& group) const
{
    uint32_t count = 0;
    const uint32_t size = GetGroupSize(group);
    for (uint32_t i = 0; i < size; ++i)
    {
        const std::string name = GetEntryName(group, i);
        if (GetKind(name, group) == kind && IsLoaded(name, group))
            ++count;
    }
    return count;
}

uint32_t GraphicDataImpl::CountLoadedOfKind(int32_t kind) const
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_Groups->Size(); ++i)
        count += CountLoadedOfKindInGroup(kind, GetGroupName(i));
    return count;
}

void GraphicDataImpl::SetUnavailable(const std::string& group, const std::string& name,
                                     bool unavailable)
{
    // The mark needs no existing entry. LoadByKind refuses a marked name even when its data is
    // present, while GetTexture still hands out a texture that is already loaded. Both look for
    // the pair in this order, group before name.
    const auto key = std::make_pair(Lower(group), Lower(name));
    if (unavailable)
        m_Unavailable.insert(key);
    else
        m_Unavailable.erase(key);
}

// ---- loading -----------------------------------------------------------------------------------

void GraphicDataImpl::EnterRootFolder(const std::string& group, int32_t rootIndex)
{
    if (m_Loading)
        return;
    // Stays set until LeaveRootFolder, and LoadResource refuses all loads meanwhile, so every way
    // out of a loader must pass through that call.
    m_Loading = true;
    std::string folder;
    if (rootIndex >= 0 && static_cast<size_t>(rootIndex) < m_RootFolders.size())
        folder = m_RootFolders[static_cast<size_t>(rootIndex)];
    if (DevImageConverter* converter = GetImageConverter())
        converter->SetSearchFolder(folder + "/" + group);
    NiImageConverter::SetPlatformSubdirectory(MediaPath(m_TextureSubfolder).c_str());
}

void GraphicDataImpl::LeaveRootFolder()
{
    NiImageConverter::SetPlatformSubdirectory("");
    m_Loading = false;
}

void GraphicDataImpl::AppendDependencies(GraphicDataEntry& entry,
                                         const std::vector<std::string>& names,
                                         const std::string& group)
{
    // A name without a texture still takes a slot, which keeps GetDependency's index in step with
    // the order of names. GetTexture also counts a use on each entry it finds.
    for (const std::string& name : names)
        entry.m_Dependencies.emplace_back(GetTexture(name, group));
}

bool GraphicDataImpl::LoadResource(const std::string& name, const std::string& group,
                                   const std::vector<std::string>& dependencies)
{
    if (m_Loading)
    {
        ConsoleGroupName(__LINE__, u"graphicdata: recursion in load resource (#/#)", group,
                         name);
        return false;
    }
    // A counted pointer keeps the entry alive through the load even if the table drops it.
    GraphicDataEntryPtr entry = FindEntry(name, group);
    if (!entry)
    {
        ConsoleGroupName(__LINE__, u"graphicdata: graphic resource not available (#/#)", group,
                         name);
        return false;
    }
    // Counted before the load and not taken back on failure, so each call that finds an entry
    // needs its own ReleaseResource, whatever the result.
    ++entry->m_UseCount;
    if (entry->m_UseCount > 1)
    {
        // Later requests can supply dependencies only while the entry has none; an existing list
        // is neither extended nor replaced.
        if (!dependencies.empty() && entry->m_Dependencies.empty())
            AppendDependencies(*entry, dependencies, group);
        // A first load that failed is tried again while the kind's slot is empty.
        return LoadByKind(*entry, name, group);
    }
    AppendDependencies(*entry, dependencies, group);
    return LoadByKind(*entry, name, group);
}

bool GraphicDataImpl::LoadByKind(GraphicDataEntry& entry, const std::string& name,
                                 const std::string& group)
{
    if (m_Unavailable.count(std::make_pair(Lower(group), Lower(name))))
        return false;
    // The default branch takes the four image kinds and GRAPHICDATA_OTHER.
    switch (entry.m_Kind)
    {
    case GRAPHICDATA_KFM:
        return LoadModel(entry, name, group);
    case GRAPHICDATA_NIF:
    case GRAPHICDATA_KF:
        return LoadSceneFile(entry, name, group);
    case GRAPHICDATA_SPT:
        return LoadTree(entry, group);
    default:
        return LoadImage(entry);
    }
}

bool GraphicDataImpl::LoadModel(GraphicDataEntry& entry, const std::string& name,
                                const std::string& group)
{
    if (entry.m_ActorManager)
        return true;
    // The search folder points at the model's group while the file is read, and is reset before
    // the null check so that a failure leaves nothing set.
    EnterRootFolder(group, entry.m_RootIndex);
    NiPointer<ActorManager> manager =
        ActorManager::CreateFromKFM(MediaPath(entry.m_Path), false, true, nullptr);
    LeaveRootFolder();
    if (!manager)
        return false;
    entry.m_ActorManager = manager;
    NiAVObject* root = manager->GetModelRoot();
    // A manager without a scene root still counts as loaded; there is only nothing to put textures
    // on.
    if (!root)
        return true;
    entry.m_Shader = kShaderLitSkinning;
    if (!m_NormalMapping)
        return true;
    // Fur needs two textures: "fur" from the group and the model's own map. For "wolf", "wolf_f"
    // goes into slot 1 and "fur" into slot 0. If either is absent, "wolf_n" is tried in slot 0.
    NiPointer<NiTexture> fur = GetTexture("fur", group);
    if (fur && ApplyTexture(name + "_f", group, root, 1))
    {
        SetBaseTexture(root, fur, true, 0);
        entry.m_Shader = kShaderFurSkinning;
    }
    else if (ApplyTexture(name + "_n", group, root, 0))
        entry.m_Shader = kShaderLitSkinningNBT;
    return true;
}

bool GraphicDataImpl::LoadSceneFile(GraphicDataEntry& entry, const std::string& name,
                                    const std::string& group)
{
    // Noted before LoadScene, after which a stream exists in either case. It keeps colour and
    // detail maps from being applied again on later requests, while a scene just collected from
    // the background still gets them.
    const bool hadScene = entry.m_Stream && !entry.m_BackgroundPending;
    EnterRootFolder(group, entry.m_RootIndex);
    const bool loaded = LoadScene(name, group);
    LeaveRootFolder();
    if (!loaded || entry.m_Kind == GRAPHICDATA_KF || hadScene)
        return loaded;
    NiAVObject* root = entry.GetSceneRoot();
    if (!root)
        return true;
    SetMaterialColor(root, NiColor(1.0f, 1.0f, 1.0f), 0);
    if (m_NormalMapping)
    {
        // 0 means that no shape had a normal map, and m_Shader then keeps its value.
        const int32_t maps = ApplyDetailMaps(root, group, 0);
        if (maps == 1)
            entry.m_Shader = kShaderStandardNBT;
        else if (maps == 2)
            entry.m_Shader = kShaderStandardNBTParallax;
    }
    return true;
}

bool GraphicDataImpl::LoadTree(GraphicDataEntry& entry, const std::string& group)
{
    if (entry.m_Tree)
        return true;
    // Stays local until every step has worked, so a failure leaves m_Tree empty and the next
    // request starts afresh.
    auto tree = std::make_unique<CSpeedTreeWrapper>(0);
    if (!tree->LoadTree(MediaPath(entry.m_Path)))
        return false;
    if (m_NormalMapping)
    {
        std::string title;
        const std::string branch = tree->GetBranchTextureFileName();
        if (!branch.empty() && FileTitle(branch, title) && Exists(title + "_n", group))
            tree->SetBranchNormalMap(true);
    }
    if (!tree->Compute(1, -1.0f, -1.0f))
        return false;
    entry.m_Tree = std::move(tree);
    PLANTSYSTEM().AddTree(entry.m_Tree.get());
    return true;
}

bool GraphicDataImpl::LoadImage(GraphicDataEntry& entry)
{
    if (entry.m_Texture)
        return true;
    // Uses the catalogued path, so no search folder is needed, unlike in GetTexture.
    entry.m_Texture =
        NiSourceTexture::CreateFromFile(MediaPath(entry.m_Path).c_str(), ResourcePrefs(), false);
    return entry.m_Texture != nullptr;
}

bool GraphicDataImpl::LoadScene(const std::string& name, const std::string& group)
{
    GraphicDataEntry* entry = FindEntry(name, group);
    if (!entry || (entry->m_Kind != GRAPHICDATA_NIF && entry->m_Kind != GRAPHICDATA_KF))
        return false;
    if (entry->m_BackgroundPending)
    {
        entry->m_BackgroundPending = false;
        if (!entry->m_Stream)
            return true;
        const uint32_t state = entry->m_Stream->BackgroundLoadPoll();
        if (state != NifStream::kIdle && state != NifStream::kLoading)
            return true;
        // Called in the loading state as well as the idle one, so the caller does not have to wait
        // for the load itself. After a failure the stream is gone, and the next call reads the
        // file directly.
        const bool loaded = entry->m_Stream->BackgroundLoadFinish();
        if (!loaded)
            entry->m_Stream.reset(); // a damaged file leaves nothing behind
        return loaded;
    }
    if (entry->m_Stream)
        return true;
    auto stream = std::make_unique<NifStream>();
    if (!stream->LoadFile(MediaPath(entry->m_Path)))
        return false;
    // Stored only after a successful read; a failed one leaves the slot empty for another try.
    entry->m_Stream = std::move(stream);
    return true;
}

NiTexture* GraphicDataImpl::GetTexture(const std::string& name, const std::string& group)
{
    if (name.empty())
        return nullptr;
    GraphicDataEntry* entry = FindEntry(name, group);
    if (!entry)
        return nullptr;
    // Every call that finds the entry counts a use, even if no texture results. The entry owns the
    // texture, so a caller that keeps it beyond the entry's release needs its own reference.
    ++entry->m_UseCount;
    if (entry->m_Texture)
        return entry->m_Texture;
    if (m_Unavailable.count(std::make_pair(Lower(group), Lower(name))))
        return nullptr;
    EnterRootFolder(group, entry->m_RootIndex);
    // Hands over the bare name, not the catalogued path, and so depends on the search folder and
    // subdirectory that EnterRootFolder has just set.
    entry->m_Texture =
        NiSourceTexture::CreateFromFile(MediaPath(name).c_str(), ResourcePrefs(), false);
    LeaveRootFolder();
    return entry->m_Texture;
}

bool GraphicDataImpl::ApplyTexture(const std::string& name, const std::string& group,
                                   NiAVObject* node, uint32_t slot)
{
    // On false the node is unchanged; the callers go by this result when they choose a shader.
    if (!node)
        return false;
    NiTexture* texture = GetTexture(name, group);
    if (!texture)
        return false;
    SetBaseTexture(node, texture, true, slot);
    return true;
}

void CollectGeometry(NiAVObject* object, std::vector<NiGeometry*>& shapes)
{
    if (!object)
        return;
    // Geometry is a leaf here and ends the descent; other nodes are followed depth first. The
    // collected pointers own nothing and last only as long as the scene.
    if (NiGeometry* geometry = NiDynamicCast(NiGeometry, object))
    {
        shapes.push_back(geometry);
        return;
    }
    if (NiNode* node = NiDynamicCast(NiNode, object))
        for (uint32_t i = 0; i < node->GetChildCount(); ++i)
            if (NiAVObject* child = node->GetChildAt(i))
                CollectGeometry(child, shapes);
}

int32_t GraphicDataImpl::ApplyDetailMaps(NiAVObject* node, const std::string& group,
                                         uint32_t firstSlot)
{
    std::vector<NiGeometry*> shapes;
    CollectGeometry(node, shapes);
    bool normal = false, height = false;
    for (NiGeometry* shape : shapes)
    {
        // The cast relies on the lookup by TEXTURING returning that property type or null.
        auto* texturing = static_cast<NiTexturingProperty*>(
            shape->FindPropertyOfType(NiProperty::TEXTURING));
        if (!texturing || !texturing->GetBaseMap())
            continue;
        auto* source = NiDynamicCast(NiSourceTexture, texturing->GetBaseMap()->GetTexture());
        // Map names are built from the base texture's file name, so a texture that has none is
        // passed over.
        if (!source || !source->GetFileName() || !*source->GetFileName())
            continue;
        std::string title;
        if (!FileTitle(source->GetFileName(), title))
            continue;
        // A height map is sought only where a normal map was applied. The result covers the whole
        // node: if "wall" has both maps and "floor" only "floor_n", it is 2.
        if (ApplyTexture(title + "_n", group, shape, firstSlot))
        {
            normal = true;
            if (ApplyTexture(title + "_h", group, shape, firstSlot + 1))
                height = true;
        }
    }
    return height ? 2 : normal ? 1 : 0;
}

bool GraphicDataImpl::ReleaseResource(const std::string& name, const std::string& group)
{
    GraphicDataEntryPtr entry = FindEntry(name, group);
    if (!entry)
    {
        ConsoleGroupName(__LINE__, u"graphicdata: graphic resource not available (#/#)", group,
                         name);
        return false;
    }
    // Keeps the count from falling below zero when there are more releases than loads.
    if (entry->m_UseCount == 0)
        return false;
    // Only the last use frees the data: after two loads, the first release leaves 1 and keeps it.
    // The entry stays catalogued and can be loaded again.
    if (--entry->m_UseCount == 0)
    {
        if (entry->m_Kind == GRAPHICDATA_SPT && entry->m_Tree)
            PLANTSYSTEM().RemoveTree(entry->m_Tree.get());
        entry->Unload();
    }
    return true;
}

void GraphicDataImpl::LoadGroup(const std::string& group)
{
    const uint32_t size = GetGroupSize(group);
    // Loading adds no catalogue entries, so the indices stay steady during the loop. Each entry
    // found gains one use, and failures do not stop the rest.
    for (uint32_t i = 0; i < size; ++i)
        LoadResource(GetEntryName(group, i), group);
}

void GraphicDataImpl::StartBackgroundLoad(const std::string& name, const std::string& group)
{
    GraphicDataEntry* entry = FindEntry(name, group);
    if (!entry || (entry->m_Kind != GRAPHICDATA_NIF && entry->m_Kind != GRAPHICDATA_KF) ||
        entry->m_Stream || entry->m_ActorManager || entry->m_BackgroundPending)
        return;
    // Counts no use; that happens when LoadResource collects the scene. If the start fails, the
    // stream is dropped again so that LoadScene reads the file directly.
    entry->m_Stream = std::make_unique<NifStream>();
    if (entry->m_Stream->BackgroundLoad(MediaPath(entry->m_Path)))
        entry->m_BackgroundPending = true;
    else
        entry->m_Stream.reset();
}

void GraphicDataImpl::StartBackgroundLoadGroup(const std::string& group)
{
    const uint32_t size = GetGroupSize(group);
    for (uint32_t i = 0; i < size; ++i)
        StartBackgroundLoad(GetEntryName(group, i), group);
}

float GraphicDataImpl::GetLoadedFraction(const std::string& name, const std::string& group) const
{
    const GraphicDataEntry* entry = FindEntry(name, group);
    return entry && (entry->m_Stream || entry->m_ActorManager) ? 1.0f : 0.0f;
}

PathInterpolator* GraphicDataImpl::GetPathInterpolator(uint32_t key, const std::string& name,
                                                       const std::string& group) const
{
    const GraphicDataEntry* entry = FindEntry(name, group);
    if (!entry || !entry->m_PathInterpolators)
        return nullptr;
    // The table keeps ownership, so the result lasts until the entry is unloaded.
    auto it = entry->m_PathInterpolators->find(key);
    return it == entry->m_PathInterpolators->end() ? nullptr : it->second.operator->();
}

bool GraphicDataImpl::ExtractPathInterpolator(uint32_t key, const std::string& name,
                                              const std::string& group,
                                              const std::string& target, uint32_t flag)
{
    GraphicDataEntry* entry = FindEntry(name, group);
    if (!entry || !entry->m_ActorManager)
        return false;
    // One path for each key: a second call fails, even with another target.
    if (entry->m_PathInterpolators && entry->m_PathInterpolators->count(key))
        return false;
    NiControllerSequence* sequence =
        entry->m_ActorManager->GetSequence(static_cast<int32_t>(key));
    // The end time is passed on as the path's length, so the sequence must begin at 0 and last
    // longer than 0. Written with the negation, the test also rejects an end time that is not a
    // number.
    if (!sequence || sequence->GetBeginKeyTime() != 0.0f || !(sequence->GetEndKeyTime() > 0.0f))
        return false;
    for (uint32_t i = 0; i < sequence->GetInterpolatorCount(); ++i)
    {
        NiInterpolator* interpolator = sequence->GetInterpolatorAt(i);
        const std::unique_ptr<char[]> id = sequence->GetInterpolatorIDText(i);
        if (!PathInterpolator::Accepts(interpolator) || !id || target != id.get())
            continue;
        if (!entry->m_PathInterpolators)
            entry->m_PathInterpolators = std::make_unique<GraphicDataEntry::PathInterpolatorTable>();
        (*entry->m_PathInterpolators)[key] =
            new PathInterpolator(interpolator, sequence->GetEndKeyTime(), flag);
        // The path object is built before the sequence gives up its interpolator, which it may be
        // the last to hold. Removal changes the list being walked, so the method returns at once;
        // the sequence itself no longer drives the target with it.
        sequence->RemoveInterpolator(i);
        return true;
    }
    return false;
}
