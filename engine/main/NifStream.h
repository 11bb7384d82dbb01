#pragma once
// Reads scene-graph files (".nif") into engine objects and writes objects into such files,
// from a named file, an open byte stream or memory; it also deep-copies an object graph by
// writing it to memory and reading it back, and can load on a thread of its own.
//
// File layout (all numbers little-endian):
//   header line "... File Format ..." ended by a line feed
//   u32 version (packed a.b.c.d -> a<<24 | b<<16 | c<<8 | d)
//   u32 user version                                   from 10.0.1.8
//   u32 object count
//   class-name table: u16 n, n x (u32 length, bytes), then one u16 class index per object
//                                                      from 5.0.0.1
//   block table: u32 n, n x u32 block size             from 5.0.0.6
//   object blocks, in object order
//   top-level list: u32 count, count x u32 link id
// Before 5.0.0.1 each block is preceded by its class name (u32 length, bytes).
//
// Objects refer to each other by link ids (indices into the file's object list, 0xFFFFFFFF
// for none). Reading runs three passes over the objects: LoadBinary (each class reads its
// fields after its base's; link ids are only collected), LinkObject (each class resolves
// exactly the ids it read, in the same order) and PostLinkObject.
//
// A class reads through the primitives below. Every count, length and link id is checked
// against the bytes that are really left and the object list; a class that finds a value it
// cannot accept calls ReportBadData. Either way the load ends after the current object with
// error kErrorBadData, a log entry on the engine log's error channel and no objects kept.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiGrowingValueList.h"
#include "engine/main/NiObject.h"
#include "engine/main/NiTArray.h"
#include "engine/main/NiTMap.h"
#include "engine/main/TexturePalette.h"
#include "engine/system/BinaryStream.h"
#include "engine/system/SearchPath.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class EngineCriticalSection;
class GeometryDataBlock;
class NiColorA;
class NiPoint3;
namespace platform
{
class Thread;
}

// Packs a dotted version a.b.c.d.
constexpr uint32_t MakeNifVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

class NifStream
{
public:
    // ---- versions ------------------------------------------------------------------------
    static constexpr uint32_t MakeVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        return MakeNifVersion(a, b, c, d);
    }
    // "10.2.0.0" -> 0x0A020000. At most 15 characters are looked at; missing parts are 0.
    static uint32_t ParseVersion(std::string_view kText);

    static constexpr uint32_t kCurrentVersion = MakeNifVersion(10, 2, 0, 0);
    static constexpr uint32_t kMinimumVersion = MakeNifVersion(3, 3, 0, 11);
    static constexpr const char* kHeaderLine = "Devazive File Format, Version 10.2.0.0";
    // The process-wide user-version limits (both 0); the writer stamps the maximum.
    static uint32_t GetMinUserVersion();
    static uint32_t GetMaxUserVersion();

    // ---- errors --------------------------------------------------------------------------
    enum ErrorCode : uint32_t
    {
        kErrorNone = 0,
        kErrorCannotOpenFile = 1,
        kErrorNotNifFile = 2,
        kErrorTooOld = 3,
        kErrorUnknownVersion = 4,
        kErrorNoCreateFunction = 5,
        // Damaged content: a count, length, index or link id that does not fit the file.
        kErrorBadData = 6,
    };

    // ---- background loading states -------------------------------------------------------
    enum LoadState : uint32_t
    {
        kIdle = 0,
        kLoading = 1,
        kCancelling = 2,
        kPausing = 3,
        kPaused = 4,
    };

    NifStream();
    virtual ~NifStream();
    NifStream(const NifStream&) = delete;
    NifStream& operator=(const NifStream&) = delete;

    // ---- loading and saving --------------------------------------------------------------
    // Reads from the stream (not taken over); false with no error code when it is not good.
    virtual bool Load(BinaryStream& kInput);
    virtual bool LoadFromMemory(const void* pvBuffer, uint32_t uiSize);
    virtual bool LoadFile(std::string_view kPath);
    // Writes the top-level objects. False when a write failed.
    virtual bool Save(BinaryStream& kOutput);
    // The file in a new buffer that the caller owns.
    virtual bool SaveToMemory(std::unique_ptr<uint8_t[]>& rpucBuffer, uint32_t& ruiSize);
    virtual bool SaveFile(std::string_view kPath);

    // Called on the loading thread after each background load.
    virtual void OnLoadFinished();

    // Saving: enters the object into the object list; false when it has an id already.
    virtual bool RegisterObject(NiObject* pkObject);
    // Loading: stores the object at the load index of the object list in place of the object
    // being read (whose LoadBinary is running: the stream keeps it alive until it returns).
    virtual void ReplaceCurrentObject(NiObject* pkObject);
    // 0xFFFFFFFF for null or an object that is not registered.
    virtual uint32_t GetLinkID(const NiObject* pkObject) const;
    virtual void SaveLinkID(const NiObject* pkObject);

protected:
    virtual bool ReadHeader();
    virtual void WriteHeader();
    virtual bool LoadObjects();
    virtual bool SaveObjects();
    virtual void RegisterTopLevelObjects();
    virtual void LoadTopLevelObjects();
    virtual void SaveTopLevelObjects();
    // One object of a file before 5.0.0.1 (class name, then the block).
    virtual bool LoadObjectByName();

public:
    // ---- top-level objects ---------------------------------------------------------------
    void InsertObject(NiObject* pkObject);
    uint32_t GetObjectCount() const { return m_kTopObjects.GetSize(); }
    NiObject* GetObjectAt(uint32_t uiIndex) const { return m_kTopObjects.GetAt(uiIndex); }
    void RemoveObject(NiObject* pkObject);
    void RemoveAllObjects();

    // ---- errors --------------------------------------------------------------------------
    uint32_t GetLastError() const { return m_uiLastError; }
    const std::string& GetLastErrorMessage() const { return m_kLastErrorMessage; }
    void ResetLastError();

    // ---- file state ----------------------------------------------------------------------
    uint32_t GetFileVersion() const { return m_uiFileVersion; }
    uint32_t GetUserVersion() const { return m_uiUserVersion; }
    const std::string& GetFilePath() const { return m_kFilePath; }
    SearchPath& GetSearchPath() { return m_kSearchPath; }
    // The object count of the file being read (0 before its header).
    uint32_t GetFileObjectCount() const { return m_uiFileObjectCount.load(); }

    // The whole flags word of the last scene object, controller and property read from a file
    // before 10.0.1.2, for the loaders of derived classes.
    uint16_t GetLegacyAVObjectFlags() const { return m_usLegacyAVObjectFlags; }
    void SetLegacyAVObjectFlags(uint16_t usFlags) { m_usLegacyAVObjectFlags = usFlags; }
    uint16_t GetLegacyControllerFlags() const { return m_usLegacyControllerFlags; }
    void SetLegacyControllerFlags(uint16_t usFlags) { m_usLegacyControllerFlags = usFlags; }
    uint16_t GetLegacyPropertyFlags() const { return m_usLegacyPropertyFlags; }
    void SetLegacyPropertyFlags(uint16_t usFlags) { m_usLegacyPropertyFlags = usFlags; }

    // ---- texture sharing -----------------------------------------------------------------
    TexturePalette* GetTexturePalette() const { return m_spTexturePalette; }
    void SetTexturePalette(TexturePalette* pkPalette);
    // Null without a palette.
    NiObject* GetTexture(const char* pcFileName, NiObject* pkRequester) const;
    // Nothing without a palette.
    void SetTexture(const char* pcFileName, NiObject* pkTexture);

    // ---- post-load callbacks (process-wide) ----------------------------------------------
    // The index the callback takes (first empty entry, else appended); 0xFFFFFFFF while the
    // core library is not initialised.
    static uint32_t RegisterPostLoadCallback(NiPostLoadCallback pfnCallback);
    static void UnregisterPostLoadCallback(NiPostLoadCallback pfnCallback);

    // The recursive lock held while the object list, the top-level list or the texture
    // palette of any stream is emptied or replaced.
    static EngineCriticalSection& GetStreamLock();

    // ---- reading primitives (for LoadBinary) ---------------------------------------------
    BinaryStream* GetInput() const { return m_pkInput; }
    template <StreamPrimitive T> bool ReadValue(T& value) { return m_pkInput->ReadValue(value); }
    // Checks the count against the bytes left first.
    template <StreamPrimitive T> bool ReadValues(T* pValues, uint32_t uiCount)
    {
        if (!CheckRemaining(uiCount, sizeof(T)))
        {
            for (uint32_t i = 0; i < uiCount; ++i)
                pValues[i] = T();
            return false;
        }
        return m_pkInput->ReadValues(pValues, uiCount);
    }
    // One byte, non-zero is true.
    bool ReadBool(bool& rbValue);
    // A u32 count that must leave at least count * uiElementSize bytes; otherwise the count
    // becomes 0, the load is marked damaged and the answer is false.
    bool ReadCount(uint32_t& ruiCount, uint32_t uiElementSize);
    // u32 length, then the bytes. A length of 0 gives no string (null / empty). A length
    // beyond the bytes left marks the load damaged.
    std::unique_ptr<char[]> ReadString();
    bool ReadString(std::string& rkString);
    bool ReadPoint3(NiPoint3& rkPoint);
    bool ReadColorA(NiColorA& rkColor);
    // Reads a link id and keeps it for the link pass.
    void ReadLinkID();
    // Reads a u32 count, keeps it for the link pass (NextLinkCount), then reads that many ids.
    void ReadLinkIDList();
    // Keeps a count that a class read in its own way.
    void PushLinkCount(uint32_t uiCount);
    // Reads a link id and resolves it at once against the object list (every object exists
    // before the first block is read, from 5.0.0.1).
    NiObject* ReadLinkedObject();
    // Reads a u32 block id; null for 0. An id beyond the block table marks the load damaged.
    GeometryDataBlock* ReadBlock();

    // Reports content that the reading class cannot accept (for the log and the error text).
    void ReportBadData(std::string_view kWhat);
    // True once a read came up short or bad data was reported during this load.
    bool HasLoadFailed() const;

    // ---- linking primitives (for LinkObject) ---------------------------------------------
    // The object of the next link id read, null for 0xFFFFFFFF.
    NiObject* ResolveNextLink();
    // As above, the object must be of the class of the record (or derive from it); another
    // class marks the load damaged and gives null.
    NiObject* ResolveNextLink(const RuntimeType* pkType);
    uint32_t NextLinkCount();

    // ---- writing primitives (for SaveBinary) ---------------------------------------------
    BinaryStream* GetOutput() const { return m_pkOutput; }
    template <StreamPrimitive T> bool WriteValue(T value) { return m_pkOutput->WriteValue(value); }
    template <StreamPrimitive T> bool WriteValues(const T* pValues, uint32_t uiCount)
    {
        return m_pkOutput->WriteValues(pValues, uiCount);
    }
    bool WriteBool(bool bValue);
    // Null and empty texts are written as length 0.
    bool WriteString(const char* pcString);
    bool WriteString(std::string_view kString);
    bool WritePoint3(const NiPoint3& kPoint);
    bool WriteColorA(const NiColorA& kColor);

    // ---- blocks --------------------------------------------------------------------------
    // Index of the block in the block table, 0 when absent.
    uint32_t GetBlockID(const GeometryDataBlock* pkBlock) const;
    // Null for 0 and for an id beyond the table.
    GeometryDataBlock* GetBlockAt(uint32_t uiID) const;

    // ---- progress and copies -------------------------------------------------------------
    // (load pass, link and post-link passes), each 0..1; (0, 0) before the header is read.
    void GetLoadProgress(float& rfLoad, float& rfLink) const;

    // A deep copy through a file in memory: everything the object reaches through saved links
    // is copied. Null when the copy failed.
    static NiObjectPtr DuplicateViaMemory(NiObject* pkObject);

    // ---- background loading --------------------------------------------------------------
    // Start a load on a thread of its own; false (nothing started) unless the state is idle.
    bool BackgroundLoad(std::string_view kPath);
    // Takes the stream over; it stays the input after the load and goes with the NifStream.
    bool BackgroundLoad(std::unique_ptr<BinaryStream> spInput);
    // The state; idle once the thread has ended. The progress is filled while loading or
    // paused.
    uint32_t BackgroundLoadPoll(float* pfLoad = nullptr, float* pfLink = nullptr);
    void BackgroundLoadPause();
    void BackgroundLoadResume();
    void BackgroundLoadCancel();
    // Waits for the thread (resuming it when paused) and returns the load's result.
    bool BackgroundLoadFinish();
    uint32_t GetLoadState() const { return m_uiLoadState.load(); }

protected:
    // Between objects on the loading thread: false when cancelling was requested (bCanCancel);
    // waits while paused.
    bool CheckLoadState(bool bCanCancel);
    void WaitWhilePaused();

private:
    bool CheckRemaining(uint64_t uiCount, uint64_t uiElementSize);
    void SetError(uint32_t uiCode, std::string kMessage);
    bool FailBadData(); // turns the damage noted so far into the error, resets, false
    // Empties the object list, the link lists and their cursors (under the stream lock).
    void ResetLoad();
    // A load that fails or is cancelled keeps no objects: ResetLoad and the top-level list.
    void AbandonLoad();
    void DetachUnreachedCameraScenes();
    void ClearBlockTable();
    bool ReadClassTable();
    bool ReadBlockTable();
    void StartLoadThread();
    uint32_t LoadThreadBody();

    NiTPrimitiveArray<GeometryDataBlock*> m_kBlocks;
    uint32_t m_uiFileVersion = 0;
    uint32_t m_uiUserVersion = 0;
    std::string m_kFilePath;
    SearchPath m_kSearchPath;
    NiTObjectArray<NiObject> m_kObjects;
    NiTObjectArray<NiObject> m_kTopObjects;
    BinaryStream* m_pkInput = nullptr;
    std::unique_ptr<BinaryStream> m_spOwnedInput; // handed to BackgroundLoad
    BinaryStream* m_pkOutput = nullptr;
    NiGrowingValueList m_kLinkIDs;
    uint32_t m_uiLinkIDIndex = 0;
    NiGrowingValueList m_kLinkCounts;
    uint32_t m_uiLinkCountIndex = 0;
    NiTPointerMap<const NiObject*, uint32_t> m_kRegisterMap;
    NiPointer<TexturePalette> m_spTexturePalette;
    uint16_t m_usLegacyAVObjectFlags = 0;
    uint16_t m_usLegacyControllerFlags = 0;
    uint16_t m_usLegacyPropertyFlags = 0;

    // Background loading: the state is changed under m_kStateMutex so that a resume cannot
    // slip between the loader's "paused" and its wait; the loader reads it without the lock
    // between objects.
    std::atomic<uint32_t> m_uiLoadState{kIdle};
    std::mutex m_kStateMutex;
    std::condition_variable m_kStateChanged;
    bool m_bLoadResult = false;
    std::atomic<uint32_t> m_uiLoadIndex{0xFFFFFFFFu};
    std::atomic<uint32_t> m_uiLinkIndex{0};
    std::atomic<uint32_t> m_uiPostLinkIndex{0};
    std::atomic<uint32_t> m_uiFileObjectCount{0};
    std::unique_ptr<platform::Thread> m_spThread;

    uint32_t m_uiLastError = kErrorNone;
    std::string m_kLastErrorMessage;
    std::string m_kBadData; // first damage noted during the current load
    bool m_bBadData = false;
};
