/*
 * Reads and writes a graph of objects as one binary stream. LoadObjects takes the header and
 * tables first, then has the objects read themselves, resolve their links and finish up in three
 * separate passes. Links are queued as ids while reading and taken from the queue in the same
 * order while linking, so an object must link in the order it read. Saving walks the graph from
 * the top-level list, where an object's place in m_kObjects becomes its id, and writes the same
 * layout back. A load may run on its own thread, steered by m_uiLoadState under m_kStateMutex.
 */
#include "engine/main/NifStream.h"

#include "engine/main/GeometryDataBlock.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiPoint3.h"
#include "engine/system/BufferedFile.h"
#include "engine/system/EngineCriticalSection.h"
#include "engine/system/EngineFile.h"
#include "engine/system/EngineLog.h"
#include "engine/system/MemoryStream.h"
#include "platform/win32/Thread.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// The value has several uses here: a null link in the file, GetLinkID's answer for an unregistered
// object, the load index before the load pass begins, and the result of a refused callback
// registration.
constexpr uint32_t kNoLink = 0xFFFFFFFFu;
constexpr uint32_t kFileBufferSize = 32768;
constexpr uint32_t kHeaderLineSize = 128;

// The layout depends on these limits. Below the first, an object's class name stands in front of
// its body instead of in a table; below the second there are no block sizes; below the third the
// header has no user version.
constexpr uint32_t kVersionClassTable = NifStream::MakeVersion(5, 0, 0, 1);
constexpr uint32_t kVersionBlockTable = NifStream::MakeVersion(5, 0, 0, 6);
constexpr uint32_t kVersionUserVersion = NifStream::MakeVersion(10, 0, 1, 8);

const char* ClassNameOf(const NiObject* pkObject)
{
    return pkObject ? pkObject->GetRTTI()->GetName() : "none";
}
} // namespace

// ---- versions ----------------------------------------------------------------------------

uint32_t NifStream::ParseVersion(std::string_view kText)
{
    if (kText.size() > 15)
        kText = kText.substr(0, 15);
    uint32_t uiVersion = 0;
    int32_t iShift = 24;
    size_t uiPos = 0;
    while (iShift >= 0 && uiPos <= kText.size())
    {
        size_t uiEnd = kText.find('.', uiPos);
        if (uiEnd == std::string_view::npos)
            uiEnd = kText.size();
        uint32_t uiPart = 0;
        // Reading stops at the first character that is not a digit, so "3a" counts as 3. The mask
        // below keeps the low eight bits, which turns a part of 256 into 0.
        for (size_t i = uiPos; i < uiEnd && kText[i] >= '0' && kText[i] <= '9'; ++i)
            uiPart = uiPart * 10 + static_cast<uint32_t>(kText[i] - '0');
        uiVersion |= (uiPart & 0xFF) << iShift;
        iShift -= 8;
        uiPos = uiEnd + 1;
    }
    return uiVersion;
}

// With this and GetMaxUserVersion both at 0, ReadHeader accepts no user version but 0, and
// WriteHeader writes the maximum. The two have to be changed together so that saved files stay
// loadable.
uint32_t NifStream::GetMinUserVersion()
{
    return 0;
}

uint32_t NifStream::GetMaxUserVersion()
{
    return 0;
}

// ---- life cycle --------------------------------------------------------------------------

NifStream::NifStream()
    : m_kBlocks(0, 1), m_kObjects(0, 1024), m_kTopObjects(0, 1), m_kRegisterMap(37),
      m_spTexturePalette(new TexturePalette)
{
}

NifStream::~NifStream()
{
    // A load still running on its thread is cancelled and waited for before anything it
    // uses goes.
    if (m_spThread)
    {
        {
            // The state changes under the mutex so that a thread about to wait in WaitWhilePaused
            // cannot miss the notification. kCancelling also ends that wait, since the thread
            // waits for the state to differ from kPaused.
            std::lock_guard<std::mutex> kLock(m_kStateMutex);
            m_uiLoadState.store(kCancelling);
        }
        m_kStateChanged.notify_all();
        m_spThread->Wait();
        m_spThread.reset();
    }
    // m_pkInput may point into this stream, and the loading thread reads through it, so it goes
    // after the thread has ended.
    m_spOwnedInput.reset();
    RemoveAllObjects();
    {
        EngineLockGuard kLock(GetStreamLock());
        m_spTexturePalette = nullptr;
    }
    ResetLoad();
    ClearBlockTable();
}

// One lock is shared by the streams of the whole process and built on first use. AbandonLoad holds
// it while calling ResetLoad, which takes it again, so it must allow the same thread to enter
// twice.
EngineCriticalSection& NifStream::GetStreamLock()
{
    static EngineCriticalSection s_kLock;
    return s_kLock;
}

// ---- loading -----------------------------------------------------------------------------

bool NifStream::Load(BinaryStream& kInput)
{
    if (!kInput.IsGood())
        return false;
    // The stream is borrowed for the length of the call. The pointer is cleared afterwards because
    // HasLoadFailed asks the stream whenever the pointer is set, and the caller's stream may be
    // gone by then.
    m_pkInput = &kInput;
    const bool bResult = LoadObjects();
    m_pkInput = nullptr;
    return bResult;
}

bool NifStream::LoadFromMemory(const void* pvBuffer, uint32_t uiSize)
{
    MemoryStream kMemory(pvBuffer, uiSize);
    return Load(kMemory);
}

bool NifStream::LoadFile(std::string_view kPath)
{
    // The path is stored before the file is opened, because SetError adds it to the logged message
    // and the search path takes it as its reference.
    m_kFilePath.assign(kPath.data(), kPath.size());
    m_kSearchPath.SetReferencePath(m_kFilePath);
    std::unique_ptr<BinaryStream> spFile =
        OpenEngineFile(m_kFilePath, BufferedFile::kRead, kFileBufferSize);
    if (spFile && spFile->IsGood())
        return Load(*spFile);
    SetError(kErrorCannotOpenFile, "Cannot open file.");
    return false;
}

// Failures leave in two ways. A wrong kind of file or version sets its error code at once, while a
// truncated or impossible header is noted with ReportBadData, and LoadObjects turns that into an
// error through FailBadData.
bool NifStream::ReadHeader()
{
    std::string kLine;
    ReadLine(*m_pkInput, kLine, kHeaderLineSize);
    if (kLine.find("File Format") == std::string::npos)
    {
        SetError(kErrorNotNifFile, "Not a NIF file");
        return false;
    }

    uint32_t uiVersion = 0;
    if (!m_pkInput->ReadValue(uiVersion))
    {
        ReportBadData("the file ends inside its header");
        return false;
    }
    m_uiFileVersion = uiVersion;
    if (uiVersion < kMinimumVersion)
    {
        SetError(kErrorTooOld, "NIF version is too old.");
        return false;
    }
    if (uiVersion > kCurrentVersion)
    {
        SetError(kErrorUnknownVersion, "Unknown NIF version.");
        return false;
    }

    if (uiVersion >= kVersionUserVersion)
    {
        uint32_t uiUserVersion = 0;
        if (!m_pkInput->ReadValue(uiUserVersion))
        {
            ReportBadData("the file ends inside its header");
            return false;
        }
        m_uiUserVersion = uiUserVersion;
        if (uiUserVersion < GetMinUserVersion())
        {
            SetError(kErrorTooOld, "NIF user defined version is too old.");
            return false;
        }
        if (uiUserVersion > GetMaxUserVersion())
        {
            SetError(kErrorUnknownVersion, "Unknown NIF user defined version.");
            return false;
        }
    }

    uint32_t uiCount = 0;
    if (!m_pkInput->ReadValue(uiCount))
    {
        ReportBadData("the file ends inside its header");
        return false;
    }
    // Every object costs at least its class index (or, in old files, its class name's length).
    if (!m_pkInput->HasRemaining(uiCount, uiVersion >= kVersionClassTable ? 2 : 4))
    {
        char acDetail[96];
        std::snprintf(acDetail, sizeof(acDetail), "object count %u exceeds the file", uiCount);
        ReportBadData(acDetail);
        return false;
    }
    {
        // The count has already been checked against the bytes left, so a damaged one cannot ask
        // for a huge list. With 100 bytes left, a file with a class table can claim at most 50
        // objects of two bytes each.
        EngineLockGuard kLock(GetStreamLock());
        m_kObjects.RemoveAll();
        m_kObjects.SetSize(uiCount);
    }
    // The count becomes the upper bound for link ids and the divisor for the progress. It is
    // atomic because another thread may poll the progress during the load.
    m_uiFileObjectCount.store(uiCount);
    return true;
}

// Creates the objects in file order before reading any of their bodies. Position in m_kObjects
// therefore equals link id, and an object may refer to one that comes later in the file.
bool NifStream::ReadClassTable()
{
    uint16_t usClassCount = 0;
    if (!m_pkInput->ReadValue(usClassCount))
        return false;
    // Create functions are looked up once per class name rather than once per object: a thousand
    // objects of twelve classes need twelve lookups.
    std::vector<NiCreateFunction> kCreate(usClassCount);
    for (uint16_t i = 0; i < usClassCount; ++i)
    {
        std::string kName;
        if (!ReadString(kName) && HasLoadFailed())
            return false;
        kCreate[i] = GetCreateFunction(kName.c_str());
        if (!kCreate[i])
        {
            SetError(kErrorNoCreateFunction, kName + ": cannot find create function.");
            return false;
        }
    }

    const uint32_t uiCount = m_uiFileObjectCount.load();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        uint16_t usIndex = 0;
        if (!m_pkInput->ReadValue(usIndex))
            return false;
        char acDetail[96];
        if (usIndex >= usClassCount)
        {
            std::snprintf(acDetail, sizeof(acDetail),
                          "class index %u of object %u is not below the %u class names", usIndex, i,
                          usClassCount);
            ReportBadData(acDetail);
            return false;
        }
        // The class index was checked just above, and the table holds no null function because an
        // unknown name has already ended the load.
        NiObject* pkObject = kCreate[usIndex]();
        if (!pkObject)
        {
            std::snprintf(acDetail, sizeof(acDetail), "no object was created for object %u", i);
            ReportBadData(acDetail);
            return false;
        }
        m_kObjects.Add(pkObject);
    }
    return true;
}

// Fills the block table with ids starting at 1. Slot 0 stays null and stands for "no block", which
// is also how ReadBlock and GetBlockID treat the id 0.
bool NifStream::ReadBlockTable()
{
    uint32_t uiCount = 0;
    // The count kNoLink is refused because the table needs one slot more, and adding 1 to it would
    // wrap to 0.
    if (!ReadCount(uiCount, sizeof(uint32_t)) || uiCount == kNoLink)
        return false;
    std::vector<uint32_t> kSizes(uiCount);
    if (uiCount && !m_pkInput->ReadValues(kSizes.data(), uiCount))
        return false;
    // The arrays carved from the blocks are read from the rest of the file.
    uint64_t uiTotal = 0;
    // The sum is kept in 64 bits: two sizes of 0x80000000 would add up to 0 in 32 bits and pass
    // the check below.
    for (uint32_t uiSize : kSizes)
        uiTotal += uiSize;
    if (!m_pkInput->HasRemaining(uiTotal))
    {
        ReportBadData("the block sizes exceed the file");
        return false;
    }
    m_kBlocks.SetSize(uiCount + 1);
    m_kBlocks.SetAt(0, nullptr);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        GeometryDataBlock* pkBlock = GeometryDataBlock::Create(kSizes[i]);
        pkBlock->AddUse(); // the table's hold
        m_kBlocks.SetAt(i + 1, pkBlock);
    }
    return true;
}

// Runs a whole load from m_pkInput. Damage ends in FailBadData, a cancel or an unknown class in
// AbandonLoad, and success leaves the result in m_kTopObjects. Linking waits until the objects
// have been read, because a link may point forward in the file.
bool NifStream::LoadObjects()
{
    m_bBadData = false;
    m_kBadData.clear();
    m_pkInput->ClearFailures();
    m_uiFileObjectCount.store(0);
    m_uiLoadIndex.store(kNoLink); // set by the load pass; the tables come first
    ResetLoad();

    if (!ReadHeader())
    {
        if (HasLoadFailed())
            return FailBadData();
        // ResetLoad does not touch the top-level list, so a file refused for its kind or version
        // leaves the objects of an earlier load in place. Once the header is accepted, they are
        // dropped below.
        ResetLoad();
        return false;
    }

    m_uiLinkIndex.store(0);
    m_uiPostLinkIndex.store(0);
    {
        EngineLockGuard kLock(GetStreamLock());
        m_kTopObjects.RemoveAll();
    }
    ClearBlockTable();

    if (m_uiFileVersion >= kVersionClassTable && !ReadClassTable())
    {
        if (HasLoadFailed())
            return FailBadData();
        AbandonLoad();
        return false;
    }
    if (m_uiFileVersion >= kVersionBlockTable && !ReadBlockTable())
        return FailBadData();

    const uint32_t uiCount = m_uiFileObjectCount.load();

    // Load pass.
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // The index is set before the object is read, since ReplaceCurrentObject, the progress and
        // the error text in FailBadData take it as the current object.
        m_uiLoadIndex.store(i);
        if (!CheckLoadState(true))
        {
            AbandonLoad();
            return false;
        }
        if (m_uiFileVersion >= kVersionClassTable)
        {
            // Held here: a loader may replace the object in the list while it reads.
            NiObjectPtr spObject = m_kObjects.GetAt(i);
            spObject->LoadBinary(*this);
        }
        else if (!LoadObjectByName())
        {
            if (HasLoadFailed())
                return FailBadData();
            AbandonLoad();
            return false;
        }
        // Checked after each object, so that the error names the one being read when the damage
        // showed.
        if (HasLoadFailed())
            return FailBadData();
    }
    // An index equal to the count means that no object is being read. FailBadData then leaves the
    // object out of its message, and ReplaceCurrentObject does nothing.
    m_uiLoadIndex.store(uiCount);

    // The top-level ids follow the last object in the stream, so they have to be read before
    // linking, which takes nothing from the queue for them.
    LoadTopLevelObjects();
    if (HasLoadFailed())
        return FailBadData();

    // Link pass.
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // Objects link in the order they were read. The link ids of the whole file share one
        // queue, so one object taking too many or too few would shift the links of those after it.
        m_uiLinkIndex.store(i);
        // With false, this call pauses if asked but lets a cancel pass. A cancel arriving in the
        // link or post-link pass takes effect at the check after both.
        CheckLoadState(false);
        NiObjectPtr spObject = m_kObjects.GetAt(i);
        if (spObject)
            spObject->LinkObject(*this);
        if (HasLoadFailed())
            return FailBadData();
    }
    m_uiLinkIndex.store(uiCount);

    // Post-link pass.
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // This is a pass of its own so that an object can rely on the links of the others being
        // resolved, wherever they stand in the file.
        m_uiPostLinkIndex.store(i);
        CheckLoadState(false);
        NiObjectPtr spObject = m_kObjects.GetAt(i);
        if (spObject)
            spObject->PostLinkObject(*this);
        if (HasLoadFailed())
            return FailBadData();
    }
    m_uiPostLinkIndex.store(uiCount);

    if (!CheckLoadState(true))
    {
        AbandonLoad();
        return false;
    }

    NiTPrimitiveArray<NiPostLoadCallback>* pkCallbacks = GetPostLoadCallbacks();
    if (pkCallbacks && pkCallbacks->GetEffectiveSize() > 0)
    {
        // The callbacks run on the thread doing the load, object by object and in slot order
        // within each. The working list is still filled at this point.
        for (uint32_t i = 0; i < m_kTopObjects.GetSize(); ++i)
        {
            NiObject* pkTop = m_kTopObjects.GetAt(i);
            if (!pkTop)
                continue;
            for (uint32_t j = 0; j < pkCallbacks->GetSize(); ++j)
            {
                if (NiPostLoadCallback pfnCallback = pkCallbacks->GetAt(j))
                    pfnCallback(*this, pkTop);
            }
        }
    }
    // This is the last point at which a cancel discards the result. The state is read directly
    // rather than through CheckLoadState, so a pause requested this late is not taken.
    if (m_uiLoadState.load() == kCancelling)
    {
        AbandonLoad();
        return false;
    }

    // Files before 4.1.0.12 knew no selective update: every root scene object and its whole
    // subtree get the selective-update bits set and the rigid bit cleared.
    if (m_uiFileVersion < MakeVersion(4, 1, 0, 12))
    {
        std::vector<NiAVObject*> kStack;
        for (uint32_t i = 0; i < m_kObjects.GetSize(); ++i)
        {
            // Collecting the parentless scene objects is enough, because their descendants are
            // reached through GetChildAt below. The explicit stack keeps a deep tree from using up
            // the call stack.
            NiObject* pkObject = m_kObjects.GetAt(i);
            if (pkObject && pkObject->IsKindOf(&NiAVObject::ms_RTTI) &&
                !static_cast<NiAVObject*>(pkObject)->GetParent())
                kStack.push_back(static_cast<NiAVObject*>(pkObject));
        }
        while (!kStack.empty())
        {
            NiAVObject* pkObject = kStack.back();
            kStack.pop_back();
            // The mask clears bit 4 and the OR sets bits 1 to 3, leaving the other bits alone:
            // 0x0011 becomes 0x000F.
            pkObject->SetFlags(static_cast<uint16_t>((pkObject->GetFlags() & 0xFFEF) | 0x000E));
            if (pkObject->IsKindOf(&NiNode::ms_RTTI))
            {
                NiNode* pkNode = static_cast<NiNode*>(pkObject);
                for (uint32_t c = 0; c < pkNode->GetChildCount(); ++c)
                {
                    if (NiAVObject* pkChild = pkNode->GetChildAt(c))
                        kStack.push_back(pkChild);
                }
            }
        }
    }

    // This must come before ResetLoad, which empties the list being searched. After the reset, the
    // loaded objects live on through the top-level list and the references among themselves.
    DetachUnreachedCameraScenes();
    ResetLoad();
    return true;
}

void NifStream::DetachUnreachedCameraScenes()
{
    // Objects no top-level object reaches are freed when the load lets them go, unless a camera
    // among them shows a scene that holds it: the pair would keep each other alive. Such a
    // camera's scene is detached; cameras the caller can reach are left as they are.
    bool bAnyCamera = false;
    // A quick look first: without a camera that shows a scene there is nothing to detach, and the
    // walk over the whole graph is saved.
    for (uint32_t i = 0; i < m_kObjects.GetSize() && !bAnyCamera; ++i)
    {
        NiCamera* pkCamera = NiDynamicCast(NiCamera, m_kObjects.GetAt(i));
        bAnyCamera = pkCamera && pkCamera->GetScene();
    }
    if (!bAnyCamera)
        return;

    // This second stream serves as a set of visited objects. Registering the top-level objects
    // fills its map just as a save would, and GetLinkID then gives kNoLink for an object the walk
    // did not meet.
    NifStream kReached;
    for (uint32_t i = 0; i < m_kTopObjects.GetSize(); ++i)
    {
        if (NiObject* pkTop = m_kTopObjects.GetAt(i))
            pkTop->RegisterStreamables(kReached);
    }
    for (uint32_t i = 0; i < m_kObjects.GetSize(); ++i)
    {
        NiCamera* pkCamera = NiDynamicCast(NiCamera, m_kObjects.GetAt(i));
        if (pkCamera && pkCamera->GetScene() && kReached.GetLinkID(pkCamera) == kNoLink)
            pkCamera->SetScene(nullptr);
    }
}

// Reads one object in the old layout, where the class name comes directly before the body. The
// objects are therefore created one at a time during the load pass.
bool NifStream::LoadObjectByName()
{
    std::string kName;
    if (!ReadString(kName) && HasLoadFailed())
        return false;
    NiCreateFunction pfnCreate = GetCreateFunction(kName.c_str());
    if (!pfnCreate)
    {
        SetError(kErrorNoCreateFunction, kName + ": cannot find create function.");
        return false;
    }
    NiObjectPtr spObject = pfnCreate();
    if (!spObject)
    {
        ReportBadData("no object was created for " + kName);
        return false;
    }
    // The object joins the list before it reads itself, so that its id is valid and
    // ReplaceCurrentObject finds a slot to replace. The local pointer keeps it alive if that
    // happens.
    m_kObjects.Add(spObject);
    spObject->LoadBinary(*this);
    return true;
}

void NifStream::LoadTopLevelObjects()
{
    uint32_t uiCount = 0;
    if (!ReadCount(uiCount, sizeof(uint32_t)))
        return;
    EngineLockGuard kLock(GetStreamLock());
    m_kTopObjects.RemoveAll();
    m_kTopObjects.SetSize(uiCount);
    // A null link stays in the list as a null entry, so positions match the file; loops over the
    // top-level objects have to skip such entries.
    for (uint32_t i = 0; i < uiCount; ++i)
        m_kTopObjects.SetAt(i, ReadLinkedObject());
}

// Drops the working state shared by loading and saving. The queues and their cursors must go back
// together, and the register map must be emptied with the list whose positions it holds. The
// top-level list and the block table stay.
void NifStream::ResetLoad()
{
    EngineLockGuard kLock(GetStreamLock());
    m_kObjects.RemoveAll();
    m_kLinkIDs.RemoveAll();
    m_kLinkCounts.RemoveAll();
    m_uiLinkIDIndex = 0;
    m_uiLinkCountIndex = 0;
    m_kRegisterMap.RemoveAll();
}

void NifStream::AbandonLoad()
{
    EngineLockGuard kLock(GetStreamLock());
    // A camera may show a scene that holds it: the two would keep each other alive once the
    // load lets them go.
    for (uint32_t i = 0; i < m_kObjects.GetSize(); ++i)
        if (NiCamera* pkCamera = NiDynamicCast(NiCamera, m_kObjects.GetAt(i)))
            pkCamera->SetScene(nullptr);
    // The scenes are detached first because this call empties the list in which the cameras are
    // found. Clearing the top-level list as well leaves the caller no half-loaded objects.
    ResetLoad();
    m_kTopObjects.RemoveAll();
}

// Gives back the table's own hold on each block. The table outlives a finished load or save and is
// cleared by the next one or by the destructor.
void NifStream::ClearBlockTable()
{
    for (uint32_t i = 0; i < m_kBlocks.GetSize(); ++i)
    {
        if (GeometryDataBlock* pkBlock = m_kBlocks.GetAt(i))
            pkBlock->RemoveUse();
    }
    m_kBlocks.RemoveAll();
}

// ---- errors ------------------------------------------------------------------------------

void NifStream::ResetLastError()
{
    // A new load does not clear the last error by itself, so a caller that wants to judge one load
    // by its error code calls this first.
    m_uiLastError = kErrorNone;
    m_kLastErrorMessage.clear();
}

void NifStream::SetError(uint32_t uiCode, std::string kMessage)
{
    m_uiLastError = uiCode;
    m_kLastErrorMessage = std::move(kMessage);
    if (m_kFilePath.empty())
        EngineLogMessage(kEngineLogErrorChannel, "NifStream: %s\n", m_kLastErrorMessage.c_str());
    else
        EngineLogMessage(kEngineLogErrorChannel, "NifStream: %s (%s)\n",
                         m_kLastErrorMessage.c_str(), m_kFilePath.c_str());
}

// Notes the damage without stopping anything; the load ends at the next HasLoadFailed check. The
// first description is kept, since later ones may merely follow from it. Reading functions must
// therefore still return something harmless after a report, such as null or a count of 0.
void NifStream::ReportBadData(std::string_view kWhat)
{
    if (!m_bBadData)
        m_kBadData.assign(kWhat.data(), kWhat.size());
    m_bBadData = true;
}

// Covers both damage noted by ReportBadData and a failed read in the stream itself, so loaders
// need not pass on the result of each read.
bool NifStream::HasLoadFailed() const
{
    return m_bBadData || (m_pkInput && m_pkInput->ReadFailed());
}

// Builds the final message, for example "Damaged NIF file: the file ends early (object 3,
// NiNode)", and returns false so that callers can return the call directly.
bool NifStream::FailBadData()
{
    std::string kMessage = "Damaged NIF file: ";
    kMessage += m_bBadData ? m_kBadData : std::string("the file ends early");
    const uint32_t uiLoad = m_uiLoadIndex.load();
    const uint32_t uiCount = m_uiFileObjectCount.load();
    if (uiLoad != kNoLink && uiLoad < uiCount)
    {
        kMessage += " (object " + std::to_string(uiLoad) + ", " +
                    ClassNameOf(m_kObjects.GetAt(uiLoad)) + ")";
    }
    SetError(kErrorBadData, std::move(kMessage));
    // The list is emptied after the message is built, because the class name of the current object
    // is taken from it.
    AbandonLoad();
    m_bBadData = false;
    m_kBadData.clear();
    return false;
}

bool NifStream::CheckRemaining(uint64_t uiCount, uint64_t uiElementSize)
{
    if (m_pkInput->HasRemaining(uiCount, uiElementSize))
        return true;
    ReportBadData("a count or length exceeds the bytes left in the file");
    return false;
}

// ---- reading primitives ------------------------------------------------------------------

bool NifStream::ReadBool(bool& rbValue)
{
    uint8_t ucValue = 0;
    const bool bResult = m_pkInput->ReadValue(ucValue);
    rbValue = ucValue != 0;
    return bResult;
}

// On failure the count becomes 0, so a caller can loop over it without testing the result. A count
// of 1000 four-byte elements with 100 bytes left is reported as damage and comes back as 0.
bool NifStream::ReadCount(uint32_t& ruiCount, uint32_t uiElementSize)
{
    if (!m_pkInput->ReadValue(ruiCount))
    {
        ruiCount = 0;
        return false;
    }
    if (!CheckRemaining(ruiCount, uiElementSize))
    {
        ruiCount = 0;
        return false;
    }
    return true;
}

std::unique_ptr<char[]> NifStream::ReadString()
{
    uint32_t uiLength = 0;
    if (!m_pkInput->ReadValue(uiLength))
        return nullptr;
    // A length of 0 or less (as a signed number) is no string.
    if (static_cast<int32_t>(uiLength) <= 0)
        return nullptr;
    if (!CheckRemaining(uiLength, 1))
        return nullptr;
    // The added terminator cannot overflow the length, which as a positive signed number is at
    // most 0x7FFFFFFF.
    std::unique_ptr<char[]> spText(new char[uiLength + 1]);
    m_pkInput->ReadBytes(spText.get(), uiLength);
    spText[uiLength] = '\0';
    return spText;
}

// An empty string returns false just like a failed read. Callers that accept empty strings ask
// HasLoadFailed to tell the two apart.
bool NifStream::ReadString(std::string& rkString)
{
    rkString.clear();
    uint32_t uiLength = 0;
    if (!m_pkInput->ReadValue(uiLength))
        return false;
    if (static_cast<int32_t>(uiLength) <= 0)
        return false;
    if (!CheckRemaining(uiLength, 1))
        return false;
    rkString.resize(uiLength);
    return m_pkInput->ReadBytes(rkString.data(), uiLength);
}

bool NifStream::ReadPoint3(NiPoint3& rkPoint)
{
    float afValues[3];
    const bool bResult = m_pkInput->ReadValues(afValues, 3);
    rkPoint.x = afValues[0];
    rkPoint.y = afValues[1];
    rkPoint.z = afValues[2];
    return bResult;
}

bool NifStream::ReadColorA(NiColorA& rkColor)
{
    float afValues[4];
    const bool bResult = m_pkInput->ReadValues(afValues, 4);
    rkColor = NiColorA(afValues[0], afValues[1], afValues[2], afValues[3]);
    return bResult;
}

// Adds one queue entry in every case, a null link if the id is unreadable or out of range, so that
// the object later finds as many ids as it asked for. The limit is the file's object count, not
// the list's size, as old files create their objects one by one.
void NifStream::ReadLinkID()
{
    uint32_t uiID = kNoLink;
    if (!m_pkInput->ReadValue(uiID))
        uiID = kNoLink;
    if (uiID != kNoLink && uiID >= m_uiFileObjectCount.load())
    {
        char acDetail[96];
        std::snprintf(acDetail, sizeof(acDetail), "link id %u is not below the object count %u",
                      uiID, m_uiFileObjectCount.load());
        ReportBadData(acDetail);
        uiID = kNoLink;
    }
    m_kLinkIDs.Add(uiID);
}

void NifStream::ReadLinkIDList()
{
    uint32_t uiCount = 0;
    ReadCount(uiCount, sizeof(uint32_t));
    // The length goes into a queue of its own. A list with the ids 7 and 9 adds a 2 to the counts
    // and 7, 9 to the ids; linking takes the 2 with NextLinkCount and then resolves two links. A
    // failed count is queued as 0.
    PushLinkCount(uiCount);
    for (uint32_t i = 0; i < uiCount; ++i)
        ReadLinkID();
}

void NifStream::PushLinkCount(uint32_t uiCount)
{
    m_kLinkCounts.Add(uiCount);
}

// Resolves the id at once instead of queueing it. This suits the top-level list, which is read
// when the objects already exist; the object returned may not have been linked yet.
NiObject* NifStream::ReadLinkedObject()
{
    uint32_t uiID = kNoLink;
    if (!m_pkInput->ReadValue(uiID) || uiID == kNoLink)
        return nullptr;
    if (uiID >= m_uiFileObjectCount.load())
    {
        char acDetail[96];
        std::snprintf(acDetail, sizeof(acDetail), "link id %u is not below the object count %u",
                      uiID, m_uiFileObjectCount.load());
        ReportBadData(acDetail);
        return nullptr;
    }
    return m_kObjects.GetAt(uiID);
}

GeometryDataBlock* NifStream::ReadBlock()
{
    uint32_t uiID = 0;
    if (!m_pkInput->ReadValue(uiID) || uiID == 0)
        return nullptr;
    if (uiID >= m_kBlocks.GetSize())
    {
        char acDetail[96];
        std::snprintf(acDetail, sizeof(acDetail), "block id %u is not in the block table", uiID);
        ReportBadData(acDetail);
        return nullptr;
    }
    // The pointer is handed out without adding a use, so the table's hold is what keeps the block
    // alive at this point.
    return m_kBlocks.GetAt(uiID);
}

// ---- linking primitives ------------------------------------------------------------------

NiObject* NifStream::ResolveNextLink()
{
    if (m_uiLinkIDIndex >= m_kLinkIDs.GetSize())
    {
        ReportBadData("an object links more ids than it read");
        return nullptr;
    }
    // The cursor moves on for a null link too, because ReadLinkID queued an entry for it.
    const uint32_t uiID = m_kLinkIDs.GetAt(m_uiLinkIDIndex++);
    return uiID == kNoLink ? nullptr : m_kObjects.GetAt(uiID);
}

// A link of the wrong type is reported as damage and returned as null, so callers can cast the
// result. Its id is used up all the same.
NiObject* NifStream::ResolveNextLink(const RuntimeType* pkType)
{
    NiObject* pkObject = ResolveNextLink();
    if (pkObject && !pkObject->IsKindOf(pkType))
    {
        ReportBadData(std::string("a link to an ") + ClassNameOf(pkObject) + " where an " +
                      pkType->GetName() + " belongs");
        return nullptr;
    }
    return pkObject;
}

uint32_t NifStream::NextLinkCount()
{
    if (m_uiLinkCountIndex >= m_kLinkCounts.GetSize())
    {
        ReportBadData("an object links more id lists than it read");
        return 0;
    }
    return m_kLinkCounts.GetAt(m_uiLinkCountIndex++);
}

// ---- saving ------------------------------------------------------------------------------

bool NifStream::Save(BinaryStream& kOutput)
{
    m_pkOutput = &kOutput;
    // Earlier failures are cleared so that the WriteFailed test at the end of SaveObjects speaks
    // for this save alone.
    kOutput.ClearFailures();
    const bool bResult = SaveObjects();
    m_pkOutput = nullptr;
    return bResult;
}

bool NifStream::SaveToMemory(std::unique_ptr<uint8_t[]>& rpucBuffer, uint32_t& ruiSize)
{
    MemoryStream kMemory;
    const bool bResult = Save(kMemory);
    // The size is read while the stream still owns its buffer. Both outputs are set even after a
    // failed save, so the caller has to look at the result.
    ruiSize = kMemory.GetSize();
    rpucBuffer = kMemory.Detach();
    return bResult;
}

bool NifStream::SaveFile(std::string_view kPath)
{
    m_kFilePath.assign(kPath.data(), kPath.size());
    m_kSearchPath.SetReferencePath(m_kFilePath);
    std::unique_ptr<BinaryStream> spFile =
        OpenEngineFile(m_kFilePath, BufferedFile::kWrite, kFileBufferSize);
    bool bResult = false;
    if (spFile && spFile->IsGood())
    {
        bResult = Save(*spFile);
        // The buffered tail is written now, so that a failure there is reported as well.
        if (BufferedFile* pkFile = dynamic_cast<BufferedFile*>(spFile.get()))
            bResult = pkFile->Flush() && bResult;
        bResult = bResult && spFile->IsGood();
    }
    if (!bResult)
        EngineLogMessage(kEngineLogErrorChannel, "NifStream: cannot write %s\n",
                         m_kFilePath.c_str());
    return bResult;
}

// Gives a new object the next free position as its id: the third one registered gets 2. The result
// is false for null and for a known object, which lets a walk over the graph stop at shared
// objects and cycles.
bool NifStream::RegisterObject(NiObject* pkObject)
{
    if (!pkObject)
        return false;
    uint32_t uiID = 0;
    if (m_kRegisterMap.GetAt(pkObject, uiID))
        return false;
    uiID = m_kObjects.GetSize();
    m_kRegisterMap.SetAt(pkObject, uiID);
    m_kObjects.Add(pkObject);
    return true;
}

// Meant for a loader that finds it should be another object. Outside the load pass the index is
// kNoLink or the object count, and the bounds test makes the call do nothing.
void NifStream::ReplaceCurrentObject(NiObject* pkObject)
{
    const uint32_t uiIndex = m_uiLoadIndex.load();
    if (pkObject && uiIndex < m_kObjects.GetSize())
        m_kObjects.SetAt(uiIndex, pkObject);
}

uint32_t NifStream::GetLinkID(const NiObject* pkObject) const
{
    uint32_t uiID = kNoLink;
    if (pkObject && m_kRegisterMap.GetAt(pkObject, uiID))
        return uiID;
    return kNoLink;
}

// A null or unregistered object is written as kNoLink and comes back as null when the file is
// loaded.
void NifStream::SaveLinkID(const NiObject* pkObject)
{
    m_pkOutput->WriteValue(GetLinkID(pkObject));
}

// The fields must keep the order in which ReadHeader takes them. The user version is written
// without a version test, so kCurrentVersion has to be at least kVersionUserVersion.
void NifStream::WriteHeader()
{
    m_pkOutput->WriteBytes(kHeaderLine, static_cast<uint32_t>(std::strlen(kHeaderLine)));
    m_pkOutput->WriteBytes("\n", 1);
    m_pkOutput->WriteValue(kCurrentVersion);
    m_pkOutput->WriteValue(GetMaxUserVersion());
    m_pkOutput->WriteValue(m_kObjects.GetSize());
}

void NifStream::RegisterTopLevelObjects()
{
    for (uint32_t i = 0; i < m_kTopObjects.GetSize(); ++i)
    {
        if (NiObject* pkObject = m_kTopObjects.GetAt(i))
            pkObject->RegisterStreamables(*this);
    }
}

void NifStream::SaveTopLevelObjects()
{
    m_pkOutput->WriteValue(m_kTopObjects.GetSize());
    for (uint32_t i = 0; i < m_kTopObjects.GetSize(); ++i)
        SaveLinkID(m_kTopObjects.GetAt(i));
}

// The class and block tables stand before the objects, so they are worked out completely before
// the first byte is written. Starting from an empty working state makes the ids begin at 0.
bool NifStream::SaveObjects()
{
    ResetLoad();
    RegisterTopLevelObjects();
    const uint32_t uiCount = m_kObjects.GetSize();

    // Class names, numbered in order of first appearance.
    NiTStringPointerMap<uint32_t> kClassIndex(37, false);
    std::vector<const char*> kClassNames;
    std::vector<uint16_t> kObjectClasses(uiCount);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const char* pcName = m_kObjects.GetAt(i)->GetRTTI()->GetName();
        uint32_t uiIndex = 0;
        if (!kClassIndex.GetAt(pcName, uiIndex))
        {
            uiIndex = static_cast<uint32_t>(kClassNames.size());
            kClassIndex.SetAt(pcName, uiIndex);
            kClassNames.push_back(pcName);
        }
        // An index above 65535 would be cut here, but such a save is refused below by the check on
        // the number of class names.
        kObjectClasses[i] = static_cast<uint16_t>(uiIndex);
    }

    // Blocks in order of first appearance, each sized by the objects that use it.
    ClearBlockTable();
    m_kBlocks.SetSize(1);
    m_kBlocks.SetAt(0, nullptr);
    // Runs parallel to m_kBlocks, with a dummy in slot 0, so that a block id indexes both. The two
    // must grow together.
    std::vector<uint64_t> kBlockSizes(1, 0);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        NiObject* pkObject = m_kObjects.GetAt(i);
        GeometryDataBlock* pkBlock = pkObject->GetBlock();
        if (!pkBlock)
            continue;
        uint32_t uiID = GetBlockID(pkBlock);
        if (uiID == 0)
        {
            pkBlock->AddUse();
            uiID = m_kBlocks.Add(pkBlock);
            kBlockSizes.push_back(0);
        }
        // Objects sharing a block add up their needs: 400 and 200 bytes give a block of 600. The
        // sum has 64 bits so that the check below can see a total too large for the file's 32-bit
        // field.
        kBlockSizes[uiID] += pkObject->GetBlockAllocationSize();
    }

    bool bResult = kClassNames.size() <= 0xFFFF;
    for (uint64_t uiSize : kBlockSizes)
        bResult = bResult && uiSize <= 0xFFFFFFFFu;
    // The limits are tested before anything is written, so a refused save leaves the output
    // untouched.
    if (bResult)
    {
        WriteHeader();
        m_pkOutput->WriteValue(static_cast<uint16_t>(kClassNames.size()));
        for (const char* pcName : kClassNames)
            WriteString(pcName);
        if (uiCount)
            m_pkOutput->WriteValues(kObjectClasses.data(), uiCount);

        // The dummy in slot 0 is not stored; ReadBlockTable puts it back when loading.
        m_pkOutput->WriteValue(static_cast<uint32_t>(kBlockSizes.size() - 1));
        for (size_t i = 1; i < kBlockSizes.size(); ++i)
            m_pkOutput->WriteValue(static_cast<uint32_t>(kBlockSizes[i]));

        // The objects are written in the order of registration, because a link id is a position in
        // this sequence.
        for (uint32_t i = 0; i < uiCount; ++i)
            m_kObjects.GetAt(i)->SaveBinary(*this);

        SaveTopLevelObjects();
        bResult = !m_pkOutput->WriteFailed() && m_pkOutput->IsGood();
    }

    ResetLoad();
    return bResult;
}

// ---- writing primitives ------------------------------------------------------------------

bool NifStream::WriteBool(bool bValue)
{
    return m_pkOutput->WriteValue(static_cast<uint8_t>(bValue ? 1 : 0));
}

bool NifStream::WriteString(const char* pcString)
{
    return WriteString(std::string_view(pcString ? pcString : ""));
}

bool NifStream::WriteString(std::string_view kString)
{
    // The length is stored without a terminator: "abc" takes four bytes for the 3 and then three
    // characters. Null text is written like empty text, as a length of 0, which the pointer form
    // of ReadString returns as null.
    const uint32_t uiLength = static_cast<uint32_t>(kString.size());
    bool bResult = m_pkOutput->WriteValue(uiLength);
    if (uiLength)
        bResult = m_pkOutput->WriteBytes(kString.data(), uiLength) && bResult;
    return bResult;
}

bool NifStream::WritePoint3(const NiPoint3& kPoint)
{
    const float afValues[3] = {kPoint.x, kPoint.y, kPoint.z};
    return m_pkOutput->WriteValues(afValues, 3);
}

bool NifStream::WriteColorA(const NiColorA& kColor)
{
    const float afValues[4] = {kColor.r, kColor.g, kColor.b, kColor.a};
    return m_pkOutput->WriteValues(afValues, 4);
}

// ---- blocks ------------------------------------------------------------------------------

uint32_t NifStream::GetBlockID(const GeometryDataBlock* pkBlock) const
{
    if (!pkBlock)
        return 0;
    // The search is linear and starts at 1, because 0 is the answer for a block that is not in the
    // table.
    for (uint32_t i = 1; i < m_kBlocks.GetSize(); ++i)
    {
        if (m_kBlocks.GetAt(i) == pkBlock)
            return i;
    }
    return 0;
}

GeometryDataBlock* NifStream::GetBlockAt(uint32_t uiID) const
{
    return uiID < m_kBlocks.GetSize() ? m_kBlocks.GetAt(uiID) : nullptr;
}

// ---- top-level objects -------------------------------------------------------------------

void NifStream::InsertObject(NiObject* pkObject)
{
    m_kTopObjects.Add(pkObject);
}

void NifStream::RemoveObject(NiObject* pkObject)
{
    EngineLockGuard kLock(GetStreamLock());
    const uint32_t uiSize = m_kTopObjects.GetSize();
    for (uint32_t i = 0; i < uiSize; ++i)
    {
        if (static_cast<NiObject*>(m_kTopObjects.GetAt(i)) != pkObject)
            continue;
        // The later entries move up one place, so that the list stays without holes.
        for (uint32_t j = i; j + 1 < uiSize; ++j)
            m_kTopObjects.SetAt(j, m_kTopObjects.GetAt(j + 1));
        // After the shift, the last slot repeats its neighbour and is removed. Just the first
        // match goes; an object inserted twice stays in the list once.
        m_kTopObjects.RemoveAt(uiSize - 1);
        return;
    }
}

void NifStream::RemoveAllObjects()
{
    EngineLockGuard kLock(GetStreamLock());
    m_kTopObjects.RemoveAll();
}

// ---- texture sharing ---------------------------------------------------------------------

void NifStream::SetTexturePalette(TexturePalette* pkPalette)
{
    EngineLockGuard kLock(GetStreamLock());
    m_spTexturePalette = pkPalette;
}

NiObject* NifStream::GetTexture(const char* pcFileName, NiObject* pkRequester) const
{
    // The palette may be set to null, which turns sharing off: lookups then give null and
    // SetTexture does nothing.
    return m_spTexturePalette ? m_spTexturePalette->GetTexture(pcFileName, pkRequester) : nullptr;
}

void NifStream::SetTexture(const char* pcFileName, NiObject* pkTexture)
{
    if (m_spTexturePalette)
        m_spTexturePalette->SetTexture(pcFileName, pkTexture);
}

// ---- post-load callbacks -----------------------------------------------------------------

uint32_t NifStream::RegisterPostLoadCallback(NiPostLoadCallback pfnCallback)
{
    NiTPrimitiveArray<NiPostLoadCallback>* pkCallbacks = GetPostLoadCallbacks();
    if (!pkCallbacks || !pfnCallback)
        return kNoLink;
    return pkCallbacks->AddFirstEmpty(pfnCallback);
}

void NifStream::UnregisterPostLoadCallback(NiPostLoadCallback pfnCallback)
{
    NiTPrimitiveArray<NiPostLoadCallback>* pkCallbacks = GetPostLoadCallbacks();
    if (!pkCallbacks || !pfnCallback)
        return;
    for (uint32_t i = 0; i < pkCallbacks->GetSize(); ++i)
    {
        if (pkCallbacks->GetAt(i) == pfnCallback)
        {
            // This leaves an empty slot that a later registration can reuse and that LoadObjects
            // skips. A function registered twice has to be unregistered twice.
            pkCallbacks->RemoveAt(i);
            return;
        }
    }
}

// ---- progress and copies -----------------------------------------------------------------

void NifStream::GetLoadProgress(float& rfLoad, float& rfLink) const
{
    const uint32_t uiLoad = m_uiLoadIndex.load();
    const uint32_t uiCount = m_uiFileObjectCount.load();
    // Both values stay 0 until the load pass begins, and also for a file without objects, where
    // the division below has no meaning.
    if (uiLoad == kNoLink || uiCount == 0)
    {
        rfLoad = 0.0f;
        rfLink = 0.0f;
        return;
    }
    rfLoad = static_cast<float>(uiLoad) / static_cast<float>(uiCount);
    // The link and post-link passes count for half each: with 200 objects, all linked and 50
    // post-linked, the result is 250 / 400 = 0.625.
    rfLink = static_cast<float>(m_uiLinkIndex.load() + m_uiPostLinkIndex.load()) /
             (2.0f * static_cast<float>(uiCount));
}

// Copies an object together with what it registers for saving, by writing it to memory and reading
// it back. The first stream is closed before the load, so its references are gone by then.
NiObjectPtr NifStream::DuplicateViaMemory(NiObject* pkObject)
{
    std::unique_ptr<uint8_t[]> spBuffer;
    uint32_t uiSize = 0;
    {
        NifStream kOut;
        kOut.InsertObject(pkObject);
        if (!kOut.SaveToMemory(spBuffer, uiSize))
            return nullptr;
    }
    NifStream kIn;
    if (!kIn.LoadFromMemory(spBuffer.get(), uiSize))
        return nullptr;
    // The returned smart pointer takes its hold before kIn is destroyed, which keeps the copy
    // alive.
    return kIn.GetObjectAt(0);
}

// ---- background loading ------------------------------------------------------------------
//
// The owner changes the state under m_kStateMutex; the loading thread reads it between
// objects and, when a pause is requested, marks itself paused and waits on the condition
// variable under the same mutex, so that a resume can never fall between the two.

bool NifStream::BackgroundLoad(std::string_view kPath)
{
    // A finished load still counts as running until BackgroundLoadPoll or BackgroundLoadFinish
    // collects its thread, so a new one is refused before that.
    if (m_uiLoadState.load() != kIdle || m_spThread)
        return false;
    m_spOwnedInput.reset();
    // A null input tells LoadThreadBody to open m_kFilePath. The pointer may still be set from an
    // earlier load that owned its stream.
    m_pkInput = nullptr;
    m_kFilePath.assign(kPath.data(), kPath.size());
    StartLoadThread();
    return true;
}

bool NifStream::BackgroundLoad(std::unique_ptr<BinaryStream> spInput)
{
    if (m_uiLoadState.load() != kIdle || m_spThread || !spInput)
        return false;
    m_spOwnedInput = std::move(spInput);
    m_pkInput = m_spOwnedInput.get();
    StartLoadThread();
    return true;
}

void NifStream::StartLoadThread()
{
    // The unset index makes the progress start at 0 instead of showing the previous load. Index
    // and state are both stored before the thread runs, because the thread and the poll read them.
    m_uiLoadIndex.store(kNoLink);
    m_uiLoadState.store(kLoading);
    m_spThread = std::make_unique<platform::Thread>([this] { return LoadThreadBody(); }, true);
    m_spThread->SetPriority(platform::Thread::Priority::BelowNormal);
    m_spThread->Resume();
}

uint32_t NifStream::LoadThreadBody()
{
    bool bResult;
    if (m_pkInput)
    {
        bResult = LoadObjects();
    }
    else
    {
        // LoadFile assigns its argument to m_kFilePath, so it is given a copy rather than a view
        // of the string being overwritten.
        const std::string kPath = m_kFilePath;
        bResult = LoadFile(kPath);
    }
    // Stored before the thread ends; BackgroundLoadFinish reads it after waiting for that end.
    m_bLoadResult = bResult;
    OnLoadFinished();
    return 0;
}

// Called on the loading thread once the result is stored. The thread is still running then, so
// code placed here must not wait for it.
void NifStream::OnLoadFinished() {}

// Returns false just for a cancel the caller can act on. After a pause the state is read again,
// since the wait may have ended in a resume or a cancel. In a load without a thread the state is
// normally idle and the call returns at once.
bool NifStream::CheckLoadState(bool bCanCancel)
{
    for (;;)
    {
        const uint32_t uiState = m_uiLoadState.load();
        if (uiState == kCancelling)
            return !bCanCancel;
        if (uiState != kPausing)
            return true;
        WaitWhilePaused();
    }
}

void NifStream::WaitWhilePaused()
{
    std::unique_lock<std::mutex> kLock(m_kStateMutex);
    // The state may have changed between the caller's look and taking the mutex, so it is tested
    // again before the pause is accepted.
    if (m_uiLoadState.load() != kPausing)
        return;
    m_uiLoadState.store(kPaused);
    m_kStateChanged.notify_all();
    m_kStateChanged.wait(kLock, [this] { return m_uiLoadState.load() != kPaused; });
}

uint32_t NifStream::BackgroundLoadPoll(float* pfLoad, float* pfLink)
{
    uint32_t uiState = m_uiLoadState.load();
    // A pause requested too late for the thread to take it must not keep the state from
    // returning to idle.
    if ((uiState == kLoading || uiState == kCancelling || uiState == kPausing) && m_spThread &&
        m_spThread->Wait(0))
    {
        m_spThread.reset();
        std::lock_guard<std::mutex> kLock(m_kStateMutex);
        m_uiLoadState.store(kIdle);
        uiState = kIdle;
    }
    // The progress outputs are written while a load is running or paused; in the other states they
    // keep the caller's values. Either pointer may be null.
    if (uiState == kLoading || uiState == kPausing || uiState == kPaused)
    {
        float fLoad = 0.0f;
        float fLink = 0.0f;
        GetLoadProgress(fLoad, fLink);
        if (pfLoad)
            *pfLoad = fLoad;
        if (pfLink)
            *pfLink = fLink;
    }
    return uiState;
}

void NifStream::BackgroundLoadPause()
{
    std::lock_guard<std::mutex> kLock(m_kStateMutex);
    // This merely requests the pause. The thread itself moves on to kPaused when it reaches its
    // next check between objects.
    if (m_uiLoadState.load() == kLoading)
        m_uiLoadState.store(kPausing);
}

void NifStream::BackgroundLoadResume()
{
    {
        std::lock_guard<std::mutex> kLock(m_kStateMutex);
        // Acts on a pause the thread has already taken; in other states the call changes nothing.
        if (m_uiLoadState.load() != kPaused)
            return;
        m_uiLoadState.store(kLoading);
    }
    m_kStateChanged.notify_all();
}

void NifStream::BackgroundLoadCancel()
{
    {
        std::lock_guard<std::mutex> kLock(m_kStateMutex);
        // A paused load passes through kLoading to kCancelling while the mutex is held, so the
        // woken thread sees the cancel and reads no further object in the load pass.
        if (m_uiLoadState.load() == kPaused)
            m_uiLoadState.store(kLoading);
        if (m_uiLoadState.load() == kLoading)
            m_uiLoadState.store(kCancelling);
    }
    m_kStateChanged.notify_all();
}

// Blocks until the loading thread has ended and returns its result. With no load running it
// returns the stored result of the last one, so it may also be called after the poll has reported
// idle.
bool NifStream::BackgroundLoadFinish()
{
    {
        // A pause (taken or only requested) would keep the thread from ever ending.
        std::lock_guard<std::mutex> kLock(m_kStateMutex);
        const uint32_t uiState = m_uiLoadState.load();
        if (uiState == kPaused || uiState == kPausing)
            m_uiLoadState.store(kLoading);
    }
    m_kStateChanged.notify_all();

    const uint32_t uiState = m_uiLoadState.load();
    if ((uiState == kLoading || uiState == kCancelling) && m_spThread)
    {
        m_spThread->Wait();
        m_spThread.reset();
        std::lock_guard<std::mutex> kLock(m_kStateMutex);
        m_uiLoadState.store(kIdle);
    }
    return m_bLoadResult;
}
