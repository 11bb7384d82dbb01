/*
 * Tests for the base object layer: reference counts, runtime type records, cloning, equality and
 * viewer text, run on small classes defined here. Cloning works in two passes that share one
 * CloningProcess. CreateClone and CopyMembers first build the copies and enter them in the clone
 * map; ProcessClone then walks the source objects again and uses that map to redirect plain
 * pointers. Several tests compare the global count of live objects before and after, so objects
 * left over or deleted too early show up as a difference.
 */
#include "engine/main/CloningProcess.h"
#include "engine/main/NiObject.h"
#include "engine/main/NiViewerStrings.h"

#include "platform/win32/Thread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A small hierarchy: a shared "property", and a node that owns children, shares a property
// and keeps a plain pointer to a peer that its owner fixes after cloning.
class TestProp : public NiObject
{
    NiDeclareRTTI;

public:
    explicit TestProp(int iValue = 0) : m_iValue(iValue) {}
    NiObject* CreateClone(CloningProcess& kCloning) override
    {
        // The value given to the constructor does not matter, since CopyMembers overwrites it with
        // the source's.
        TestProp* pkClone = new TestProp;
        CopyMembers(pkClone, kCloning);
        return pkClone;
    }
    bool IsEqual(NiObject* pkObject) override
    {
        // The base test comes first because it rejects null and objects of another class; only
        // then is the cast on the next line valid.
        return NiObject::IsEqual(pkObject) &&
               static_cast<TestProp*>(pkObject)->m_iValue == m_iValue;
    }
    int m_iValue;

protected:
    void CopyMembers(TestProp* pkDest, CloningProcess& kCloning)
    {
        // This base call is what enters the pair of source and clone in the clone map. Without it
        // GetOrCreateClone would not find the earlier copy, and ProcessClone could not look up its
        // clone.
        NiObject::CopyMembers(pkDest, kCloning);
        pkDest->m_iValue = m_iValue;
    }
};
NiImplementRTTI(TestProp, NiObject);

class TestNode : public NiObject
{
    NiDeclareRTTI;

public:
    NiObject* CreateClone(CloningProcess& kCloning) override
    {
        TestNode* pkClone = new TestNode;
        CopyMembers(pkClone, kCloning);
        return pkClone;
    }
    // Second pass, called on the source object and not on the clone. It needs the whole graph to
    // be copied already with the same process, since both lookups depend on the entries made in
    // the first pass.
    void ProcessClone(CloningProcess& kCloning) override
    {
        NiObject::ProcessClone(kCloning);
        NiObject* pkClone = nullptr;
        kCloning.GetCloneMap().GetAt(this, pkClone);
        NiObject* pkPeerClone = nullptr;
        // If the peer was not cloned in this process, the lookup fails and the clone keeps
        // pointing at the source's peer, as set by CopyMembers.
        if (m_pkPeer && kCloning.GetCloneMap().GetAt(m_pkPeer, pkPeerClone))
            static_cast<TestNode*>(pkClone)->m_pkPeer = static_cast<TestNode*>(pkPeerClone);
        for (auto& spChild : m_aspChildren)
            spChild->ProcessClone(kCloning);
        if (m_spProp)
            m_spProp->ProcessClone(kCloning);
    }
    std::vector<NiPointer<TestNode>> m_aspChildren;
    NiPointer<TestProp> m_spProp;
    // Holds no reference, so something else must keep the peer alive; in the tests that is the
    // parent's list of children.
    TestNode* m_pkPeer = nullptr;

protected:
    void CopyMembers(TestNode* pkDest, CloningProcess& kCloning)
    {
        NiObject::CopyMembers(pkDest, kCloning);
        // A child belongs to one parent, so CreateClone makes a new copy each time. The property
        // below may be shared, so GetOrCreateClone is used to return the copy made for an earlier
        // parent, if there is one.
        for (auto& spChild : m_aspChildren)
            pkDest->m_aspChildren.push_back(static_cast<TestNode*>(spChild->CreateClone(kCloning)));
        if (m_spProp)
            pkDest->m_spProp = static_cast<TestProp*>(m_spProp->GetOrCreateClone(kCloning));
        // The peer's clone may not exist yet: when child 0 is copied and its peer is child 1,
        // child 1 has still to be cloned.
        pkDest->m_pkPeer = m_pkPeer; // fixed in ProcessClone
    }
};
NiImplementRTTI(TestNode, NiObject);

// Adds only a type record, which gives the type tests a chain of three: TestLeaf, TestNode,
// NiObject.
class TestLeaf : public TestNode
{
    NiDeclareRTTI;
};
NiImplementRTTI(TestLeaf, TestNode);

// A class that keeps the base CreateClone (its clone is the object itself).
class TestShared : public NiObject
{
    NiDeclareRTTI;
};
NiImplementRTTI(TestShared, NiObject);

// Records when it is destroyed; holds the next object of a chain.
class TestLink : public NiObject
{
    NiDeclareRTTI;

public:
    // The flag is optional. When one is given it must outlive the object, because the destructor
    // writes to it.
    explicit TestLink(bool* pbDeleted = nullptr) : m_pbDeleted(pbDeleted) {}
    ~TestLink() override
    {
        if (m_pbDeleted)
            *m_pbDeleted = true;
    }
    // An owning link: destroying an object releases the next one, which is deleted too if nothing
    // else holds it.
    NiPointer<TestLink> m_spNext;
    bool* m_pbDeleted;
};
NiImplementRTTI(TestLink, NiObject);

// A root outside NiObject, as the shader hierarchy is.
class TestOutsideRoot : public NiRefObject
{
    NiDeclareRootRTTI;
};
NiImplementRootRTTI(TestOutsideRoot);
class TestOutsideChild : public TestOutsideRoot
{
    NiDeclareRTTI;
};
NiImplementRTTI(TestOutsideChild, TestOutsideRoot);

// Owns the lines that the viewer calls add. Freeing them in the destructor also covers a test that
// an ASSERT leaves early.
struct ViewerStringList
{
    NiViewerStringsArray kArray{0, 4};
    ~ViewerStringList()
    {
        for (uint32_t i = 0; i < kArray.GetSize(); ++i)
            delete[] kArray.GetAt(i);
    }
    // Returns a std::string so that EXPECT_EQ compares the text and not two addresses.
    std::string operator[](uint32_t i) const { return kArray.GetAt(i); }
};
} // namespace

TEST(RefObject, PointersCountReferencesAndTheLastReleaseDeletes)
{
    const int32_t iBefore = NiRefObject::GetTotalObjectCount();
    bool bDeleted = false;
    {
        TestLink* pkObject = new TestLink(&bDeleted);
        // A new object starts at zero; the first NiPointer that takes it raises the count to one.
        EXPECT_EQ(pkObject->GetRefCount(), 0u);
        EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iBefore + 1);

        NiPointer<TestLink> sp1 = pkObject;
        NiPointer<TestLink> sp2 = sp1;
        NiPointer<NiObject> spBase = sp2; // converting copy
        // One reference each for sp1, sp2 and spBase; the raw pointer pkObject adds none.
        EXPECT_EQ(pkObject->GetRefCount(), 3u);

        sp2 = pkObject; // the object it holds: no change
        sp2 = sp1;
        EXPECT_EQ(pkObject->GetRefCount(), 3u);

        // A move hands over the reference that sp2 held, so the total stays at three and sp2 is
        // left null.
        NiPointer<TestLink> spMoved = std::move(sp2);
        EXPECT_EQ(pkObject->GetRefCount(), 3u);
        EXPECT_TRUE(sp2 == nullptr);

        spMoved = nullptr;
        spBase = nullptr;
        // Clearing spMoved and spBase takes the count from three to one, which leaves sp1 as the
        // last owner.
        EXPECT_EQ(pkObject->GetRefCount(), 1u);
        EXPECT_FALSE(bDeleted);
        sp1 = nullptr; // the last reference
        EXPECT_TRUE(bDeleted);
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iBefore);
}

TEST(RefObject, AssigningTheNextLinkOfAChainKeepsItAlive)
{
    // The head is held only by sp; the second link only by the head. Assigning the second
    // link to sp releases the head, which must not take the second link with it.
    bool bHeadDeleted = false, bNextDeleted = false;
    NiPointer<TestLink> sp = new TestLink(&bHeadDeleted);
    sp->m_spNext = new TestLink(&bNextDeleted);
    // The right-hand side is a member of the head and is destroyed with it during this assignment.
    // The pointer must therefore be read, and its reference taken, before the head is released.
    sp = sp->m_spNext;
    EXPECT_TRUE(bHeadDeleted);
    EXPECT_FALSE(bNextDeleted);
    ASSERT_NE(sp, nullptr);
    // The reference held by the head went away with the head, so only sp's own is left.
    EXPECT_EQ(sp->GetRefCount(), 1u);
    sp = nullptr;
    EXPECT_TRUE(bNextDeleted);
}

TEST(RefObject, CountsStayExactUnderTwoThreads)
{
    const int32_t iBefore = NiRefObject::GetTotalObjectCount();
    NiPointer<TestLink> spShared = new TestLink;
    // Captures spShared by reference, so both threads must have finished before it is cleared or
    // leaves scope.
    auto work = [&]() -> uint32_t
    {
        for (int i = 0; i < 20000; ++i)
        {
            // Both objects of a round are released at its end, so 20000 rounds in each thread must
            // leave both counters where they started. A single lost update would show in the final
            // checks.
            NiPointer<TestLink> spCopy = spShared;    // shared count
            NiPointer<TestLink> spOwn = new TestLink; // live-object count
        }
        return 0;
    };
    platform::Thread a(work), b(work);
    // Both threads are resumed before either is waited for, so that their loops can overlap; one
    // after the other they would not compete for the counters.
    a.Resume();
    b.Resume();
    a.Wait();
    b.Wait();
    EXPECT_EQ(spShared->GetRefCount(), 1u);
    spShared = nullptr;
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iBefore);
}

TEST(RuntimeType, KindTestsFollowTheRecordChain)
{
    NiPointer<TestLeaf> spLeaf = new TestLeaf;
    NiPointer<TestNode> spNode = new TestNode;
    NiPointer<TestProp> spProp = new TestProp;

    EXPECT_STREQ(TestLeaf::ms_RTTI.GetName(), "TestLeaf");
    EXPECT_EQ(TestLeaf::ms_RTTI.GetBaseRTTI(), &TestNode::ms_RTTI);
    // A null base marks the end of the chain, which is where a kind test stops.
    EXPECT_EQ(NiObject::ms_RTTI.GetBaseRTTI(), nullptr);
    EXPECT_STREQ(NiObject::ms_RTTI.GetName(), "NiObject");
    EXPECT_EQ(spLeaf->GetRTTI(), &TestLeaf::ms_RTTI);

    // Every engine object is an NiObject; only its own class is exact.
    for (NiObject* pk : {static_cast<NiObject*>(spLeaf), static_cast<NiObject*>(spNode),
                         static_cast<NiObject*>(spProp)})
    {
        EXPECT_TRUE(pk->IsKindOf(&NiObject::ms_RTTI));
        EXPECT_FALSE(pk->IsExactly(&NiObject::ms_RTTI));
        EXPECT_TRUE(pk->IsExactly(pk->GetRTTI()));
    }
    EXPECT_TRUE(NiIsKindOf(TestNode, spLeaf));
    EXPECT_FALSE(NiIsExactKindOf(TestNode, spLeaf));
    EXPECT_TRUE(NiIsExactKindOf(TestLeaf, spLeaf));
    // The search goes from the object's own class towards the root, so a TestNode is not found to
    // be a TestLeaf, though the reverse holds.
    EXPECT_FALSE(NiIsKindOf(TestLeaf, spNode));
    EXPECT_FALSE(NiIsKindOf(TestNode, spProp));

    // The operator is called by name to get the raw pointer for the comparison. A cast that
    // succeeds returns the same object; the next check shows that one that fails returns null.
    EXPECT_EQ(NiDynamicCast(TestNode, spLeaf), spLeaf.operator TestLeaf*());
    EXPECT_EQ(NiDynamicCast(TestLeaf, spNode), nullptr);
    NiObject* pkAsObject = spProp;
    EXPECT_EQ(NiDynamicCast(TestProp, pkAsObject), spProp);

    // Null objects.
    NiObject* pkNull = nullptr;
    // A null pointer is of no kind, not even NiObject, and casting it gives null instead of
    // reading through it.
    EXPECT_FALSE(NiIsKindOf(NiObject, pkNull));
    EXPECT_FALSE(NiIsExactKindOf(NiObject, pkNull));
    EXPECT_EQ(NiDynamicCast(TestNode, pkNull), nullptr);

    // A hierarchy outside NiObject has its own chain.
    NiPointer<TestOutsideChild> spOut = new TestOutsideChild;
    EXPECT_TRUE(NiIsKindOf(TestOutsideRoot, spOut.operator TestOutsideChild*()));
    // The chain here is TestOutsideChild, TestOutsideRoot, null. The NiObject record is not on it,
    // so the answer is false.
    EXPECT_FALSE(RuntimeType::IsKindOf(&NiObject::ms_RTTI, spOut.operator TestOutsideChild*()));
    EXPECT_EQ(TestOutsideRoot::ms_RTTI.GetBaseRTTI(), nullptr);
}

TEST(Cloning, SharedObjectsAreClonedOnceAndReferencesRedirected)
{
    const int32_t iBefore = NiRefObject::GetTotalObjectCount();
    {
        NiPointer<TestNode> spRoot = new TestNode;
        NiPointer<TestProp> spProp = new TestProp(7);
        for (int i = 0; i < 2; ++i)
        {
            NiPointer<TestNode> spChild = new TestNode;
            // The same property goes to both children, so a copy that did not use the clone map
            // would make two of them.
            spChild->m_spProp = spProp;
            spRoot->m_aspChildren.push_back(spChild);
        }
        spRoot->m_aspChildren[0]->m_pkPeer = spRoot->m_aspChildren[1];
        // Taken once the source graph is complete, so that the later difference counts only what
        // Clone made.
        const int32_t iSource = NiRefObject::GetTotalObjectCount();

        NiPointer<TestNode> spClone = static_cast<TestNode*>(spRoot->Clone());
        ASSERT_NE(spClone, nullptr);
        ASSERT_NE(spClone, spRoot);
        ASSERT_EQ(spClone->m_aspChildren.size(), 2u);
        TestNode* pkC0 = spClone->m_aspChildren[0];
        TestNode* pkC1 = spClone->m_aspChildren[1];
        EXPECT_NE(pkC0, spRoot->m_aspChildren[0]);
        // One cloned property, shared by both cloned children, distinct from the source's.
        EXPECT_EQ(pkC0->m_spProp, pkC1->m_spProp);
        EXPECT_NE(pkC0->m_spProp, spProp);
        EXPECT_EQ(pkC0->m_spProp->m_iValue, 7);
        // The two cloned children hold the only references: once Clone has returned, the process
        // keeps none.
        EXPECT_EQ(pkC0->m_spProp->GetRefCount(), 2u);
        // The plain peer pointer now points into the clone.
        EXPECT_EQ(pkC0->m_pkPeer, pkC1);
        // Root, two children and one property were made.
        EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iSource + 4);
    }
    // The inner block has ended and its pointers are gone, so source and clone must both have been
    // deleted by now.
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iBefore);
}

TEST(Cloning, OneProcessClonesObjectsSharedByTwoRootsOnce)
{
    NiPointer<TestProp> spProp = new TestProp(3);
    NiPointer<TestNode> spA = new TestNode, spB = new TestNode;
    spA->m_spProp = spProp;
    spB->m_spProp = spProp;

    // One process serves both Clone calls, so the property copied for spA is still in its map when
    // spB is cloned.
    CloningProcess kCloning;
    NiPointer<TestNode> spCloneA = static_cast<TestNode*>(spA->Clone(kCloning));
    NiPointer<TestNode> spCloneB = static_cast<TestNode*>(spB->Clone(kCloning));
    EXPECT_EQ(spCloneA->m_spProp, spCloneB->m_spProp);
    EXPECT_NE(spCloneA->m_spProp, spProp);

    // Source -> clone for both roots and the property; each was processed.
    EXPECT_EQ(kCloning.GetCloneMap().GetCount(), 3u);
    NiObject* pkFound = nullptr;
    EXPECT_TRUE(kCloning.GetCloneMap().GetAt(spProp, pkFound));
    EXPECT_EQ(pkFound, spCloneA->m_spProp);
    // Asking again for an object that is already in the map returns the recorded clone and makes
    // no new one.
    EXPECT_EQ(spProp->GetOrCreateClone(kCloning), pkFound);
    bool bProcessed = false;
    EXPECT_TRUE(kCloning.GetProcessMap().GetAt(spA, bProcessed));
    EXPECT_TRUE(bProcessed);
    EXPECT_TRUE(kCloning.GetProcessMap().GetAt(spProp, bProcessed));

    // Separate processes clone the shared object twice.
    NiPointer<TestNode> spOther = static_cast<TestNode*>(spA->Clone());
    EXPECT_NE(spOther->m_spProp, spCloneA->m_spProp);
}

TEST(Cloning, DefaultsAndTheBaseCreateClone)
{
    CloningProcess kDefault;
    EXPECT_EQ(kDefault.GetCopyType(), CloningProcess::COPY_NONE);
    EXPECT_EQ(kDefault.GetAppendChar(), '$');
    CloningProcess kUnique(CloningProcess::COPY_UNIQUE, '#');
    EXPECT_EQ(kUnique.GetCopyType(), 2u);
    EXPECT_EQ(kUnique.GetAppendChar(), '#');

    // A class that keeps NiObject's CreateClone clones to itself.
    const int32_t iBefore = NiRefObject::GetTotalObjectCount();
    NiPointer<TestShared> spShared = new TestShared;
    EXPECT_EQ(spShared->Clone(), spShared);
    // The one extra object is spShared itself; cloning it added nothing.
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iBefore + 1);
}

TEST(NiObject, IsEqualComparesClassNames)
{
    NiPointer<TestProp> spA = new TestProp(1), spB = new TestProp(1), spC = new TestProp(2);
    NiPointer<TestNode> spNode = new TestNode;
    NiPointer<TestLeaf> spLeaf = new TestLeaf;
    EXPECT_FALSE(spA->IsEqual(nullptr));
    EXPECT_TRUE(spA->IsEqual(spB));
    EXPECT_FALSE(spA->IsEqual(spC));
    EXPECT_FALSE(spA->IsEqual(spNode)); // another class, whatever the fields
    // TestLeaf derives from TestNode and adds no fields, yet the two are unequal: the class must
    // match exactly, not just be related.
    EXPECT_FALSE(spNode->IsEqual(spLeaf));
    NiPointer<TestLeaf> spLeaf2 = new TestLeaf;
    EXPECT_TRUE(spLeaf->IsEqual(spLeaf2));
}

TEST(NiObject, ViewerStringsOfTheBase)
{
    NiPointer<TestNode> spNode = new TestNode;
    // Not used again; it is there to raise the reference count to the 2 expected in the third
    // line.
    NiPointer<TestNode> spSecond = spNode;
    ViewerStringList kLines;
    spNode->GetViewerStrings(&kLines.kArray);
    ASSERT_EQ(kLines.kArray.GetSize(), 3u);
    char acThis[64];
    // The text that %p gives depends on the C library, so the expected line is formatted here and
    // not written out.
    std::snprintf(acThis, sizeof(acThis), "this = %p", static_cast<void*>(spNode));
    EXPECT_EQ(kLines[0], "--- NiObject ---");
    EXPECT_EQ(kLines[1], acThis);
    EXPECT_EQ(kLines[2], "m_uiRefCount = 2");
    // The same array is passed again, so a size that stays at 3 shows that the detail call added
    // no lines.
    spNode->GetDetailViewerStrings(&kLines.kArray);
    EXPECT_EQ(kLines.kArray.GetSize(), 3u);
}

TEST(ViewerStrings, FormattingRoutines)
{
    struct Case
    {
        // Takes over the array that the formatting routine allocates and frees it with delete[].
        std::unique_ptr<char[]> pcLine;
        const char* pcExpected;
    };
    // Many of the values sit at an edge. The byte 0x1FF is 511 and keeps only its low eight bits,
    // 255. The smallest int is written as -2147483647 - 1 because 2147483648 does not fit in an
    // int before the minus is applied. Floats show six significant digits, so 1234567 becomes
    // 1.23457e+06 and 0.1f stays 0.1. A null string is written as NULL.
    Case aCases[] = {
        {std::unique_ptr<char[]>(FormatViewerTitle("NiNode")), "--- NiNode ---"},
        {std::unique_ptr<char[]>(FormatViewerBool("m_bOn", true)), "m_bOn = true"},
        {std::unique_ptr<char[]>(FormatViewerBool("m_bOn", false)), "m_bOn = false"},
        {std::unique_ptr<char[]>(FormatViewerChar("c", 'x')), "c = x"},
        {std::unique_ptr<char[]>(FormatViewerByte("b", 0x1FF)), "b = 255"},
        {std::unique_ptr<char[]>(FormatViewerShort("s", -12)), "s = -12"},
        {std::unique_ptr<char[]>(FormatViewerUShort("us", 65535)), "us = 65535"},
        {std::unique_ptr<char[]>(FormatViewerInt("i", -2147483647 - 1)), "i = -2147483648"},
        {std::unique_ptr<char[]>(FormatViewerUnsigned("u", 4294967295u)), "u = 4294967295"},
        {std::unique_ptr<char[]>(FormatViewerLong("l", -5)), "l = -5"},
        {std::unique_ptr<char[]>(FormatViewerULong("ul", 3000000000u)), "ul = 3000000000"},
        {std::unique_ptr<char[]>(FormatViewerFloat("f", 0.1f)), "f = 0.1"},
        {std::unique_ptr<char[]>(FormatViewerFloat("f", 1234567.0f)), "f = 1.23457e+06"},
        {std::unique_ptr<char[]>(FormatViewerDouble("d", 2.5)), "d = 2.5"},
        {std::unique_ptr<char[]>(FormatViewerString("m_pcName", "Box")), "m_pcName = Box"},
        {std::unique_ptr<char[]>(FormatViewerString("m_pcName", nullptr)), "m_pcName = NULL"},
    };
    // Taken by reference, since a Case owns its line through a unique_ptr and cannot be copied.
    for (const Case& c : aCases)
        EXPECT_STREQ(c.pcLine.get(), c.pcExpected);
}
