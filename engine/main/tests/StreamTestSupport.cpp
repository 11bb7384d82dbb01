/*
 * Implements small streamable objects and helpers for tests of loading, saving, cloning and
 * comparing. The node, property and controller types carry simple data and links; the gate object
 * stops a loading thread at a chosen stage until the test lets it go on. Loading runs in stages:
 * LoadBinary reads values and link ids, LinkObject turns the ids into pointers, and PostLinkObject
 * follows. What SaveBinary writes must match what LoadBinary reads, field by field. The byte
 * helpers build stream headers by hand and load them from memory.
 */
#include "StreamTestSupport.h"

#include "engine/main/ClassRegistry.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiMainLibrary.h"

#include <chrono>

namespace niftest
{
NiImplementRTTI(NifTestNode, NiObjectNET);
NiImplementCreateObject(NifTestNode) NiImplementRTTI(NifTestProp, NiObjectNET);
NiImplementCreateObject(NifTestProp) NiImplementRTTI(NifTestController, NiTimeController);
NiImplementRTTI(NifTestGateObject, NiObject);
NiImplementCreateObject(NifTestGateObject)

    void EnsureTestClasses()
{
    // The library is initialised before the test classes are added to the registry.
    NiMainInitialize();
    // The strings must equal the class names carried in a stream, such as those passed to
    // Bytes::Header, for the loader to find the create function.
    RegisterCreateFunction("NifTestNode", &NifTestNode::CreateObject);
    RegisterCreateFunction("NifTestProp", &NifTestProp::CreateObject);
    RegisterCreateFunction("NifTestController", &NifTestController::CreateObject);
    RegisterCreateFunction("NifTestGateObject", &NifTestGateObject::CreateObject);
}

// ---- NifTestNode -------------------------------------------------------------------------

NiObject* NifTestNode::CreateClone(CloningProcess& kCloning)
{
    NifTestNode* pkClone = new NifTestNode;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

// Base members go first. Null children are copied as null so that positions stay the same, which
// IsEqual depends on. Children are cloned through CreateClone directly, while the property goes
// through GetOrCreateClone.
void NifTestNode::CopyMembers(NifTestNode* pkDest, CloningProcess& kCloning)
{
    NiObjectNET::CopyMembers(pkDest, kCloning);
    pkDest->m_iValue = m_iValue;
    for (NiObject* pkChild : m_kChildren)
        pkDest->AddChild(pkChild ? pkChild->CreateClone(kCloning) : nullptr);
    if (m_spProperty)
        pkDest->m_spProperty = m_spProperty->GetOrCreateClone(kCloning);
}

// Runs over the original's children, not the clone's, skips null entries and does not pass the
// call on to the property.
void NifTestNode::ProcessClone(CloningProcess& kCloning)
{
    NiObjectNET::ProcessClone(kCloning);
    for (NiObject* pkChild : m_kChildren)
        if (pkChild)
            pkChild->ProcessClone(kCloning);
}

// The links are read as ids only, since the objects they name may not have been loaded yet;
// LinkObject fetches the pointers.
void NifTestNode::LoadBinary(NifStream& kStream)
{
    NiObjectNET::LoadBinary(kStream);
    kStream.ReadValue(m_iValue);
    kStream.ReadLinkIDList();
    kStream.ReadLinkID();
}

// Links are resolved in the order their ids were read: the base's, the child list, then the
// property. Any other order would give members each other's objects. A null result is still
// appended, so child positions survive.
void NifTestNode::LinkObject(NifStream& kStream)
{
    NiObjectNET::LinkObject(kStream);
    const uint32_t uiCount = kStream.NextLinkCount();
    for (uint32_t i = 0; i < uiCount; ++i)
        m_kChildren.push_back(kStream.ResolveNextLink());
    m_spProperty = kStream.ResolveNextLink();
}

bool NifTestNode::RegisterStreamables(NifStream& kStream)
{
    // A false from the base ends the walk here, before children and property are visited.
    if (!NiObjectNET::RegisterStreamables(kStream))
        return false;
    for (NiObject* pkChild : m_kChildren)
        if (pkChild)
            pkChild->RegisterStreamables(kStream);
    if (m_spProperty)
        m_spProperty->RegisterStreamables(kStream);
    return true;
}

void NifTestNode::SaveBinary(NifStream& kStream)
{
    NiObjectNET::SaveBinary(kStream);
    kStream.WriteValue(m_iValue);
    // The count and the ids after it form the list that ReadLinkIDList takes back. Null children
    // are written too, so the count matches the ids.
    kStream.WriteValue(static_cast<uint32_t>(m_kChildren.size()));
    for (NiObject* pkChild : m_kChildren)
        kStream.SaveLinkID(pkChild);
    kStream.SaveLinkID(m_spProperty);
}

bool NifTestNode::IsEqual(NiObject* pkObject)
{
    // Must come first, as the cast below relies on the base having accepted the other object.
    if (!NiObjectNET::IsEqual(pkObject))
        return false;
    NifTestNode* pkOther = static_cast<NifTestNode*>(pkObject);
    if (m_iValue != pkOther->m_iValue || m_kChildren.size() != pkOther->m_kChildren.size())
        return false;
    for (size_t i = 0; i < m_kChildren.size(); ++i)
    {
        NiObject* pkA = m_kChildren[i];
        NiObject* pkB = pkOther->m_kChildren[i];
        // Children are compared by position and by content, not by address; null matches only
        // null, so {A, null} differs from {null, A}.
        if ((pkA == nullptr) != (pkB == nullptr) || (pkA && !pkA->IsEqual(pkB)))
            return false;
    }
    NiObject* pkA = m_spProperty;
    NiObject* pkB = pkOther->m_spProperty;
    return (pkA == nullptr) == (pkB == nullptr) && (!pkA || pkA->IsEqual(pkB));
}

// ---- NifTestProp -------------------------------------------------------------------------

NiObject* NifTestProp::CreateClone(CloningProcess& kCloning)
{
    // The value goes in through the constructor, so copying the base members completes the clone.
    NifTestProp* pkClone = new NifTestProp(m_iValue);
    NiObjectNET::CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NifTestProp::LoadBinary(NifStream& kStream)
{
    NiObjectNET::LoadBinary(kStream);
    kStream.ReadValue(m_iValue);
}

void NifTestProp::LinkObject(NifStream& kStream)
{
    NiObjectNET::LinkObject(kStream);
}

bool NifTestProp::RegisterStreamables(NifStream& kStream)
{
    return NiObjectNET::RegisterStreamables(kStream);
}

void NifTestProp::SaveBinary(NifStream& kStream)
{
    NiObjectNET::SaveBinary(kStream);
    kStream.WriteValue(m_iValue);
}

bool NifTestProp::IsEqual(NiObject* pkObject)
{
    // The base check runs before the cast, and a false there skips the cast.
    return NiObjectNET::IsEqual(pkObject) &&
           static_cast<NifTestProp*>(pkObject)->m_iValue == m_iValue;
}

// ---- NifTestController -------------------------------------------------------------------

NiObject* NifTestController::CreateClone(CloningProcess& kCloning)
{
    NifTestController* pkClone = new NifTestController;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

// ---- gate --------------------------------------------------------------------------------

void Gate::Arm(bool bInLoad, bool bInLink)
{
    // Chooses the stages that block and resets the rest. Call it before the load starts and while
    // no thread waits in Pass: clearing m_bOpen could leave that thread waiting for another Open.
    std::lock_guard<std::mutex> kLock(m_kMutex);
    m_bInLoad = bInLoad;
    m_bInLink = bInLink;
    m_bReached = false;
    m_bOpen = false;
    m_iPostLinks = 0;
}

void Gate::Pass(bool bLink)
{
    std::unique_lock<std::mutex> kLock(m_kMutex);
    // bLink selects which flag applies. A stage that is not armed returns at once and does not
    // count as reached.
    if (bLink ? !m_bInLink : !m_bInLoad)
        return;
    m_bReached = true;
    m_kChanged.notify_all();
    // Waiting releases the mutex, so WaitReached and Open can take it. There is no time limit: the
    // thread stays until Open is called, or passes straight through if the gate is already open.
    m_kChanged.wait(kLock, [this] { return m_bOpen; });
}

bool Gate::WaitReached()
{
    std::unique_lock<std::mutex> kLock(m_kMutex);
    // Gives up after ten seconds and returns false, so a load that never gets to the gate fails
    // the test instead of hanging it.
    return m_kChanged.wait_for(kLock, std::chrono::seconds(10), [this] { return m_bReached; });
}

void Gate::Open()
{
    std::lock_guard<std::mutex> kLock(m_kMutex);
    m_bOpen = true;
    // Both kinds of waiter share one condition variable, so all are woken and each checks its own
    // flag again.
    m_kChanged.notify_all();
}

int32_t Gate::PostLinks() const
{
    std::lock_guard<std::mutex> kLock(m_kMutex);
    return m_iPostLinks;
}

void Gate::CountPostLink()
{
    std::lock_guard<std::mutex> kLock(m_kMutex);
    ++m_iPostLinks;
}

Gate& TheGate()
{
    // Built on first use, which the language makes thread-safe, and shared by the test and the
    // objects created by the loader.
    static Gate s_kGate;
    return s_kGate;
}

void NifTestGateObject::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    // Blocks after the base part has been read, so the loading thread is held in the middle of the
    // load.
    TheGate().Pass(false);
}

void NifTestGateObject::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    TheGate().Pass(true);
}

void NifTestGateObject::PostLinkObject(NifStream& kStream)
{
    NiObject::PostLinkObject(kStream);
    TheGate().CountPostLink();
}

bool NifTestGateObject::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NifTestGateObject::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
}

bool NifTestGateObject::IsEqual(NiObject* pkObject)
{
    return NiObject::IsEqual(pkObject);
}

// ---- bytes -------------------------------------------------------------------------------

Bytes& Bytes::Header(uint32_t uiVersion, const std::vector<std::string>& kClasses,
                     const std::vector<uint16_t>& kObjects)
{
    Line(uiVersion == NifStream::kCurrentVersion ? NifStream::kHeaderLine
                                                 : "Devazive File Format, old");
    U32(uiVersion);
    // The fields depend on the version, and a parser expects exactly those of the version written
    // above.
    if (uiVersion >= NifStream::MakeVersion(10, 0, 1, 8))
        U32(0);
    U32(static_cast<uint32_t>(kObjects.size()));
    // Earlier versions get just the object count here, so kClasses and the index values go unused.
    // Otherwise each object names its class by position: classes {"NifTestNode", "NifTestProp"}
    // with objects {0, 1, 0} mean node, property, node.
    if (uiVersion >= NifStream::MakeVersion(5, 0, 0, 1))
    {
        U16(static_cast<uint16_t>(kClasses.size()));
        for (const std::string& kName : kClasses)
            Str(kName);
        for (uint16_t usIndex : kObjects)
            U16(usIndex);
    }
    if (uiVersion >= NifStream::MakeVersion(5, 0, 0, 6))
        U32(0);
    // Returned so that a test can chain the object data onto the header.
    return *this;
}

bool LoadBytes(NifStream& kStream, const std::vector<uint8_t>& kBytes)
{
    return kStream.LoadFromMemory(kBytes.data(), static_cast<uint32_t>(kBytes.size()));
}
} // namespace niftest
