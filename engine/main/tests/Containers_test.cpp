/*
 * Pins down the exact behaviour of the engine's containers: the arrays, the hash maps, the linked
 * list, the node pool beneath them, and the growing value list. The tests check sizes, iteration
 * order and hash values as well as contents, so a change in growth steps or bucket order fails
 * here. A small reference-counted class reports its destruction through a counter, which shows
 * when a container lets go of an element. The pool tests end with two threads sharing one pool.
 */
#include "engine/main/NiGrowingValueList.h"
#include "engine/main/NiObject.h"
#include "engine/main/NiTArray.h"
#include "engine/main/NiTMap.h"
#include "engine/main/NiTPointerList.h"

#include "platform/win32/Thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Adds one to the caller's counter on destruction, which makes the moment of release visible. The
// counter must outlive the object; a null pointer means the destruction is not counted.
class Counted : public NiObject
{
    NiDeclareRTTI;

public:
    explicit Counted(int* piDeleted = nullptr) : m_piDeleted(piDeleted) {}
    ~Counted() override
    {
        if (m_piDeleted)
            ++*m_piDeleted;
    }
    int* m_piDeleted;
};
NiImplementRTTI(Counted, NiObject);

// The three sizes an array reports: slots allocated, slots in use up to the last used index (holes
// included), and entries that are not null.
struct SizeState
{
    uint32_t uiAllocated, uiUsed, uiCount;
};
// The trace adds the caller's line number to a failure, which would otherwise only point into this
// helper.
template <class A> void ExpectSizes(const A& kArray, SizeState kExpected, int iLine)
{
    SCOPED_TRACE("line " + std::to_string(iLine));
    EXPECT_EQ(kArray.GetAllocatedSize(), kExpected.uiAllocated);
    EXPECT_EQ(kArray.GetSize(), kExpected.uiUsed);
    EXPECT_EQ(kArray.GetEffectiveSize(), kExpected.uiCount);
}
// The braces build a SizeState in place. They reject narrowing, so an int variable cannot be
// passed as a size, while constants that fit are accepted.
#define EXPECT_SIZES(a, alloc, used, count) ExpectSizes(a, {alloc, used, count}, __LINE__)

// Only the addresses of these elements are used, as distinct non-null pointers; their values are
// not read.
int g_aiValues[8];
// The index must stay within 0 to 7.
int* P(int i)
{
    return &g_aiValues[i];
}
} // namespace

// ---------------------------------------------------------------------------------------------
// NiTArray

TEST(NiTArray, HolesStayAndTheUsedSizeDropsOnlyAtTheEnd)
{
    // Starts with four slots. Storing at 0 and 2 gives a used size of 3, one past the highest
    // index, and a count of 2, because slot 1 is a hole.
    NiTPrimitiveArray<int*> kArray(4, 1);
    EXPECT_SIZES(kArray, 4, 0, 0);
    kArray.SetAt(0, P(0));
    kArray.SetAt(2, P(2));
    EXPECT_SIZES(kArray, 4, 3, 2);
    EXPECT_EQ(kArray.GetAt(1), nullptr);

    EXPECT_EQ(kArray.RemoveAt(0), P(0));
    EXPECT_SIZES(kArray, 4, 3, 1);
    // Removing the last used entry lowers the used size by one, from 3 to 2. It does not run back
    // over the empty slots 0 and 1.
    EXPECT_EQ(kArray.RemoveAt(2), P(2));
    EXPECT_SIZES(kArray, 4, 2, 0);
    EXPECT_EQ(kArray.RemoveAt(2), nullptr); // not below the used size

    // Storing over an entry keeps the count right in every direction.
    kArray.SetAt(1, P(1));
    // Pointer over pointer leaves the count at 1, and null over pointer takes it to 0. The used
    // size stays 2 in both cases, since a store, unlike RemoveAt, does not shrink it.
    kArray.SetAt(1, P(3));
    EXPECT_SIZES(kArray, 4, 2, 1);
    kArray.SetAt(1, nullptr);
    EXPECT_SIZES(kArray, 4, 2, 0);
    kArray.SetAt(3, nullptr); // a null store past the used size still moves it
    EXPECT_SIZES(kArray, 4, 4, 0);
}

TEST(NiTArray, GrowthFollowsTheGrowByStep)
{
    NiTPrimitiveArray<int*> kArray;
    kArray.SetAt(0, P(0)); // past the allocated size: ignored
    EXPECT_SIZES(kArray, 0, 0, 0);
    EXPECT_EQ(kArray.GetAt(5), nullptr);

    // Growing to index 10 takes 11 slots. Slots 0 to 9 are empty, so the count is only 1.
    EXPECT_EQ(kArray.SetAtGrow(10, P(1)), 10u);
    EXPECT_SIZES(kArray, 11, 11, 1);

    // With a step of 3 the capacity goes 0, 3, 6: the first value causes one growth and the fourth
    // causes the next.
    NiTPrimitiveArray<uint32_t> kSteps(0, 3);
    for (uint32_t i = 1; i <= 4; ++i)
        EXPECT_EQ(kSteps.Add(i), i - 1);
    EXPECT_SIZES(kSteps, 6, 4, 4);
    EXPECT_EQ(kSteps.GetAt(3), 4u);

    // A grow-by of 0 still stores the value.
    NiTPrimitiveArray<int*> kNoStep(0, 0);
    EXPECT_EQ(kNoStep.Add(P(0)), 0u);
    EXPECT_SIZES(kNoStep, 1, 1, 1);
    EXPECT_EQ(kNoStep.GetAt(0), P(0));
}

// After the two removals only slot 2 is filled. The holes at 0 and 1 are used in index order, then
// the third pointer is appended at 3, where the step of 2 has already made room. A null is refused
// with InvalidIndex and leaves the sizes alone.
TEST(NiTArray, AddFirstEmptyFillsTheFirstHole)
{
    NiTPrimitiveArray<int*> kArray(0, 2);
    kArray.Add(P(0));
    kArray.Add(P(1));
    kArray.Add(P(2));
    kArray.RemoveAt(1);
    kArray.RemoveAt(0);
    EXPECT_EQ(kArray.AddFirstEmpty(P(5)), 0u);
    EXPECT_EQ(kArray.AddFirstEmpty(P(6)), 1u);
    EXPECT_EQ(kArray.AddFirstEmpty(P(7)), 3u); // no hole left: appended
    EXPECT_EQ(kArray.AddFirstEmpty(nullptr), NiTPrimitiveArray<int*>::InvalidIndex);
    EXPECT_SIZES(kArray, 4, 4, 4);
    EXPECT_EQ(kArray.GetAt(1), P(6));
}

TEST(NiTArray, SetSizeKeepsUsedEntriesAndClearsCutOnes)
{
    NiTPrimitiveArray<int*> kArray(2, 1);
    kArray.SetAt(0, P(0));
    kArray.SetAt(1, P(1));
    // Growing changes only the allocated size, and the new slots read as null. Shrinking to 1
    // afterwards pulls the used size and the count down with it, from 2 to 1.
    kArray.SetSize(5);
    EXPECT_SIZES(kArray, 5, 2, 2);
    EXPECT_EQ(kArray.GetAt(1), P(1));
    EXPECT_EQ(kArray.GetAt(4), nullptr);
    kArray.SetSize(1);
    EXPECT_SIZES(kArray, 1, 1, 1);
    EXPECT_EQ(kArray.GetAt(0), P(0));
    kArray.SetSize(0);
    EXPECT_SIZES(kArray, 0, 0, 0);
    kArray.RemoveAll();
    EXPECT_SIZES(kArray, 0, 0, 0);
}

TEST(NiTArray, ObjectArraysCountTheirEntries)
{
    int iDeleted = 0;
    {
        NiTObjectArray<Counted> kArray(0, 4);
        // These raw pointers are valid only while the array or a smart pointer holds the object,
        // so each later count is read before the last holder goes.
        Counted* pkA = new Counted(&iDeleted);
        Counted* pkB = new Counted(&iDeleted);
        Counted* pkC = new Counted(&iDeleted);
        kArray.Add(pkA);
        kArray.Add(pkB);
        kArray.Add(pkC);
        kArray.Add(pkA);
        EXPECT_EQ(pkA->GetRefCount(), 2u);

        // Overwriting releases the old entry.
        kArray.SetAt(1, pkC);
        // pkB was held by slot 1 alone, so the overwrite destroys it. pkC now sits in slots 1 and
        // 2.
        EXPECT_EQ(iDeleted, 1);
        EXPECT_EQ(pkC->GetRefCount(), 2u);

        // A removed element comes back counted.
        {
            NiPointer<Counted> spRemoved = kArray.RemoveAt(2);
            EXPECT_EQ(spRemoved, pkC);
            // Slot 1 and spRemoved are the two holders. The count drops to 1 when the inner scope
            // ends.
            EXPECT_EQ(pkC->GetRefCount(), 2u);
        }
        EXPECT_EQ(pkC->GetRefCount(), 1u);

        // Shrinking releases the cut entries.
        kArray.SetSize(1);
        // Before the cut the slots were A, C, null, A. Slot 0 survives, so A loses one of two
        // references and C loses its last.
        EXPECT_EQ(pkA->GetRefCount(), 1u);
        EXPECT_EQ(iDeleted, 2); // pkC
        EXPECT_SIZES(kArray, 1, 1, 1);

        kArray.RemoveAll();
        EXPECT_EQ(iDeleted, 3);
        // Left in the array on purpose, so the destructor has something to release.
        kArray.Add(new Counted(&iDeleted));
    }
    EXPECT_EQ(iDeleted, 4); // the destructor releases what is left
}

// ---------------------------------------------------------------------------------------------
// NiTMap family

TEST(NiTMap, KeysHashModuloTheBucketCountAndIterateByBucket)
{
    // With 37 buckets, key 38 falls into bucket 1 together with key 1 (38 - 37 = 1). New items go
    // to the front of their bucket, which gives the expected order 38, 1, then 2, then 36,
    // regardless of the order of insertion across buckets.
    NiTMap<uint32_t, int> kMap(37);
    kMap.SetAt(1, 10);
    kMap.SetAt(2, 20);
    kMap.SetAt(38, 380); // bucket 1, in front of key 1
    kMap.SetAt(36, 360);
    EXPECT_EQ(kMap.GetCount(), 4u);

    std::vector<uint32_t> aKeys;
    // GetNext hands out the current item and moves the position on; the position becomes null
    // after the last item.
    for (NiTMapIterator pos = kMap.GetFirstPos(); pos;)
    {
        uint32_t uiKey;
        int iValue;
        kMap.GetNext(pos, uiKey, iValue);
        EXPECT_EQ(iValue, static_cast<int>(uiKey * 10));
        aKeys.push_back(uiKey);
    }
    EXPECT_EQ(aKeys, (std::vector<uint32_t>{38, 1, 2, 36}));

    int iValue = -1;
    EXPECT_TRUE(kMap.GetAt(38, iValue));
    EXPECT_EQ(iValue, 380);
    iValue = -1;
    EXPECT_FALSE(kMap.GetAt(75, iValue)); // same bucket, absent
    EXPECT_EQ(iValue, -1);                // untouched

    EXPECT_TRUE(kMap.RemoveAt(38));
    EXPECT_FALSE(kMap.RemoveAt(38));
    EXPECT_TRUE(kMap.GetAt(1, iValue));
    EXPECT_EQ(kMap.GetCount(), 3u);
    kMap.RemoveAll();
    EXPECT_TRUE(kMap.IsEmpty());
    EXPECT_EQ(kMap.GetFirstPos(), nullptr);
}

TEST(NiTMap, SettingAPresentKeyReplacesAndReleasesTheOldValue)
{
    int iDeleted = 0;
    // Declared outside the block so that the pool outlives the map that returns its nodes to it. A
    // block of 16 has 15 usable nodes, hence 14 free with one item stored and 15 when the map is
    // empty.
    NiTNodePool kPool(16);
    {
        NiTPointerMap<NiObject*, NiPointer<Counted>> kMap(37, kPool);
        Counted* pkKey = new Counted;
        // The map's key type is a raw pointer, so this smart pointer is what keeps the key object
        // alive.
        NiPointer<Counted> spKey = pkKey;
        kMap.SetAt(pkKey, new Counted(&iDeleted));
        kMap.SetAt(pkKey, new Counted(&iDeleted));
        EXPECT_EQ(kMap.GetCount(), 1u);
        EXPECT_EQ(iDeleted, 1);
        EXPECT_EQ(kPool.GetFreeNodeCount(), 14u); // one item from the pool

        NiPointer<Counted> spValue;
        ASSERT_TRUE(kMap.GetAt(pkKey, spValue));
        EXPECT_EQ(spValue->GetRefCount(), 2u);
        // The map and spValue hold one reference each. Without this reset, RemoveAt would not be
        // the call that destroys the value, and the next check would still see 1.
        spValue = nullptr;
        EXPECT_TRUE(kMap.RemoveAt(pkKey));
        EXPECT_EQ(iDeleted, 2);
        EXPECT_EQ(kPool.GetFreeNodeCount(), 15u);

        kMap.SetAt(pkKey, new Counted(&iDeleted));
    }
    EXPECT_EQ(iDeleted, 3); // the destructor releases the values
    EXPECT_EQ(kPool.GetFreeNodeCount(), 15u);
}

// The hash starts at 0 and takes each byte as hash * 33 + byte, so "abc" gives 97, then 3299, then
// 108966. Signedness matters for bytes above 127: 0xE9 counts as -23 and lands in bucket 21,
// whereas 233 would land in bucket 11.
TEST(NiTStringMap, HashIsTimes33OverSignedBytes)
{
    typedef NiTStringMap<int> Map;
    EXPECT_EQ(Map::HashString(""), 0u);
    EXPECT_EQ(Map::HashString("abc"), (97u * 33 + 98) * 33 + 99);
    EXPECT_EQ(Map::HashString("\xE9"), 0xFFFFFFE9u); // a signed byte: -23
    EXPECT_EQ(Map::HashString("\xE9") % 37, 21u);

    // Keys in buckets 0, 1 and 21 of 37, by the hash above ("%" is 37, "&" is 38).
    Map kMap(37);
    kMap.SetAt("&", 1);
    kMap.SetAt("\xE9", 21);
    kMap.SetAt("%", 0);
    std::vector<std::string> aKeys;
    for (NiTMapIterator pos = kMap.GetFirstPos(); pos;)
    {
        const char* pcKey;
        int iValue;
        kMap.GetNext(pos, pcKey, iValue);
        aKeys.push_back(pcKey);
    }
    EXPECT_EQ(aKeys, (std::vector<std::string>{"%", "&", "\xE9"}));

    int iValue = 0;
    EXPECT_FALSE(kMap.GetAt("\xC9", iValue)); // case-sensitive, byte for byte
}

TEST(NiTStringMap, CopyKeysOrKeepTheCallersPointer)
{
    char acKey[] = "Box";
    NiTStringMap<int> kCopying(37, true);
    NiTStringPointerMap<int> kKeeping(37, false);
    kCopying.SetAt(acKey, 1);
    kKeeping.SetAt(acKey, 1);

    NiTMapIterator pos = kKeeping.GetFirstPos();
    const char* pcKey = nullptr;
    int iValue = 0;
    kKeeping.GetNext(pos, pcKey, iValue);
    // Compares addresses, not text: the map without copying returns the very pointer it was given.
    EXPECT_EQ(pcKey, acKey);

    // Edits the key text in place, from "Box" to "Fox". The copying map is not affected, while the
    // other one now has changed text behind its stored pointer.
    acKey[0] = 'F';
    EXPECT_TRUE(kCopying.GetAt("Box", iValue));
    EXPECT_FALSE(kCopying.GetAt("Fox", iValue));
    EXPECT_FALSE(kKeeping.GetAt("Box", iValue)); // the caller's text changed under it

    // Replacing a value through the entry's own key, as iteration hands it out.
    pos = kCopying.GetFirstPos();
    kCopying.GetNext(pos, pcKey, iValue);
    // pcKey points into the map's own copy of the key, so SetAt must not free that copy before it
    // has finished with the argument.
    kCopying.SetAt(pcKey, 2);
    EXPECT_EQ(kCopying.GetCount(), 1u);
    EXPECT_TRUE(kCopying.GetAt("Box", iValue));
    EXPECT_EQ(iValue, 2);

    // A null key is a key of its own.
    kCopying.SetAt(nullptr, 3);
    EXPECT_TRUE(kCopying.GetAt(nullptr, iValue));
    EXPECT_EQ(iValue, 3);
    EXPECT_EQ(kCopying.GetCount(), 2u);
    EXPECT_TRUE(kCopying.RemoveAt("Box"));
    EXPECT_TRUE(kCopying.RemoveAt(nullptr));
}

// ---------------------------------------------------------------------------------------------
// NiTPointerList and the node pool

TEST(NiTPointerList, AddRemoveFindAndIterate)
{
    // Builds the sequence 0, 1, 2, 1. The duplicate is there for the search and removal checks
    // below.
    NiTPointerList<int*> kList;
    kList.AddTail(P(1));
    kList.AddTail(P(2));
    kList.AddHead(P(0));
    kList.AddTail(P(1));
    EXPECT_EQ(kList.GetSize(), 4u);

    std::vector<int*> aForward, aBackward;
    for (NiTListIterator pos = kList.GetHeadPos(); pos;)
        aForward.push_back(kList.GetNext(pos));
    for (NiTListIterator pos = kList.GetTailPos(); pos;)
        aBackward.push_back(kList.GetPrev(pos));
    EXPECT_EQ(aForward, (std::vector<int*>{P(0), P(1), P(2), P(1)}));
    EXPECT_EQ(aBackward, (std::vector<int*>{P(1), P(2), P(1), P(0)}));

    NiTListIterator first = kList.FindPos(P(1));
    // The search starts after the first match, so it finds the second 1 at the end of the list.
    NiTListIterator second = kList.FindPos(P(1), kList.GetNextPos(first));
    EXPECT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(kList.FindPos(P(5)), nullptr);

    EXPECT_EQ(kList.Remove(P(1)), P(1)); // the first one
    // The return value does not tell whether anything was removed. The size does: it is 3 after
    // both calls, so only the first took an element out.
    EXPECT_EQ(kList.Remove(P(5)), P(5)); // absent: the element passed
    EXPECT_EQ(kList.GetSize(), 3u);
    // The list is 0, 2, 1 at this point. Taking the head and then the tail leaves 2 as both ends.
    EXPECT_EQ(kList.RemovePos(kList.GetHeadPos()), P(0));
    EXPECT_EQ(kList.RemoveTail(), P(1));
    EXPECT_EQ(kList.GetHead(), P(2));
    EXPECT_EQ(kList.GetTail(), P(2));
    EXPECT_EQ(kList.RemoveHead(), P(2));
    EXPECT_TRUE(kList.IsEmpty());
    EXPECT_EQ(kList.RemoveHead(), nullptr);
    EXPECT_EQ(kList.GetHeadPos(), nullptr);
    EXPECT_EQ(kList.GetTailPos(), nullptr);
}

TEST(NiTPointerList, CountedElementsAreReleasedWithTheirNodes)
{
    int iDeleted = 0;
    {
        NiTPointerList<NiPointer<Counted>> kList;
        Counted* pkA = new Counted(&iDeleted);
        kList.AddHead(pkA);
        kList.AddTail(new Counted(&iDeleted));
        kList.AddTail(new Counted(&iDeleted));
        // The list's node holds the only reference; pkA itself does not count.
        EXPECT_EQ(pkA->GetRefCount(), 1u);
        {
            NiPointer<Counted> spHead = kList.RemoveHead();
            EXPECT_EQ(spHead, pkA);
            // The element has left the list but lives on through spHead, until the end of this
            // scope.
            EXPECT_EQ(iDeleted, 0);
        }
        EXPECT_EQ(iDeleted, 1);
        kList.RemoveAll();
        EXPECT_EQ(iDeleted, 3);
        kList.AddHead(new Counted(&iDeleted));
    }
    EXPECT_EQ(iDeleted, 4);
}

TEST(NiTNodePool, GrowsInBlocksAndReusesFreedNodes)
{
    NiTNodePool kPool;
    EXPECT_EQ(kPool.GetNodesPerBlock(), 2048u);
    EXPECT_EQ(kPool.GetBlockCount(), 0u);

    // The first allocation makes one block and hands out its second node; the rest follow
    // in address order.
    std::vector<void*> apNodes;
    apNodes.push_back(kPool.Allocate());
    EXPECT_EQ(kPool.GetBlockCount(), 1u);
    EXPECT_EQ(kPool.GetFreeNodeCount(), 2046u);
    // One node of each 2048-node block is not handed out. With the allocation above, this loop
    // takes the remaining 2046 and empties the block exactly.
    for (int i = 1; i < 2047; ++i)
    {
        apNodes.push_back(kPool.Allocate());
        ASSERT_EQ(static_cast<NiTPoolNode*>(apNodes[i]),
                  static_cast<NiTPoolNode*>(apNodes[i - 1]) + 1);
    }
    EXPECT_EQ(kPool.GetBlockCount(), 1u);
    EXPECT_EQ(kPool.GetFreeNodeCount(), 0u);
    void* pvNext = kPool.Allocate(); // 2047 later: a new block
    EXPECT_EQ(kPool.GetBlockCount(), 2u);

    // A node comes back cleared, and the last one freed is the next one handed out.
    NiTPoolNode* pkNode = static_cast<NiTPoolNode*>(apNodes[5]);
    // Writes a value into the node, so the null checks below prove that it was cleared.
    pkNode->m_pvElement = pkNode;
    kPool.Free(pkNode);
    void* pvAgain = kPool.Allocate();
    EXPECT_EQ(pvAgain, pkNode);
    EXPECT_EQ(pkNode->m_pkNext, nullptr);
    EXPECT_EQ(pkNode->m_pvPrev, nullptr);
    EXPECT_EQ(pkNode->m_pvElement, nullptr);

    // pkNode was allocated again above, so each pointer in the vector is freed exactly once here.
    for (void* pv : apNodes)
        kPool.Free(pv);
    kPool.Free(pvNext);
    EXPECT_EQ(kPool.GetBlockCount(), 2u); // never returned one by one
    EXPECT_EQ(kPool.GetFreeNodeCount(), 2u * 2047u);

    kPool.Shutdown();
    EXPECT_EQ(kPool.GetBlockCount(), 0u);
    EXPECT_EQ(kPool.GetFreeNodeCount(), 0u);

    // A smaller block size takes effect for the next block.
    kPool.SetNodesPerBlock(4);
    // A block of four yields three nodes, so the fourth allocation needs a second block. The old
    // pointers in apNodes are dead after Shutdown and are overwritten here.
    for (int i = 0; i < 4; ++i)
        apNodes[i] = kPool.Allocate();
    EXPECT_EQ(kPool.GetBlockCount(), 2u); // 3 nodes per block
    for (int i = 0; i < 4; ++i)
        kPool.Free(apNodes[i]);
}

TEST(NiTNodePool, ListsAndPointerMapsUseTheSharedPoolByDefault)
{
    // This pool is shared by the whole process and other tests may have left free nodes in it, so
    // the test compares differences rather than absolute numbers.
    NiTNodePool& kShared = NiTPointerAllocator::GetSharedPool();
    NiTPointerList<int*> kList;
    NiTPointerMap<uint32_t, int*> kMap;
    for (int i = 0; i < 3; ++i)
        kList.AddHead(P(0));
    kList.RemoveHead(); // at least two nodes are free now
    kList.RemoveHead();
    const uint32_t uiFree = kShared.GetFreeNodeCount();
    // Two free nodes are enough for the two additions below, so no new block is made that would
    // upset the arithmetic.
    ASSERT_GE(uiFree, 2u);
    kList.AddHead(P(1));
    kMap.SetAt(7, P(2));
    EXPECT_EQ(kShared.GetFreeNodeCount(), uiFree - 2);
    kList.RemoveAll();
    kMap.RemoveAll();
    // The list returns two nodes and the map one. Starting from uiFree - 2, that gives uiFree + 1;
    // the extra node is the one the list already held when uiFree was read.
    EXPECT_EQ(kShared.GetFreeNodeCount(), uiFree + 1);
}

TEST(NiTNodePool, TwoThreadsShareThePoolUnderItsLock)
{
    // Small blocks, so that both threads grow the pool while the other takes and frees nodes.
    NiTNodePool kPool(64);
    // The work of one thread. It counts mismatches instead of using test macros and returns the
    // total, which is read later as the thread's exit code.
    auto work = [&kPool](uint32_t uiSeed) -> uint32_t
    {
        uint32_t uiFaults = 0;
        for (int iRound = 0; iRound < 40; ++iRound)
        {
            NiTPointerList<uintptr_t> kList(kPool);
            NiTPointerMap<uint32_t, uint32_t> kMap(37, kPool);
            for (uint32_t i = 0; i < 500; ++i)
            {
                // The two seeds give the threads value ranges that do not overlap, so a node
                // handed to both would show up as a wrong value.
                kList.AddTail(uiSeed + i);
                kMap.SetAt(i, uiSeed ^ i);
            }
            uint32_t i = 0;
            for (NiTListIterator pos = kList.GetHeadPos(); pos; ++i)
                uiFaults += kList.GetNext(pos) != uiSeed + i;
            // Catches a list that is too short or too long, which the comparison of single values
            // could miss.
            uiFaults += i != 500;
            for (uint32_t k = 0; k < 500; ++k)
            {
                uint32_t uiValue = 0;
                uiFaults += !kMap.GetAt(k, uiValue) || uiValue != (uiSeed ^ k);
            }
            // Returns the list's nodes one at a time, so frees interleave with the other thread's
            // allocations. The map's nodes go back when it is destroyed at the end of the round.
            while (!kList.IsEmpty())
                kList.RemoveHead();
        }
        return uiFaults;
    };
    platform::Thread a([&] { return work(0x10000); });
    platform::Thread b([&] { return work(0x20000); });
    a.Resume();
    b.Resume();
    // Both waits must finish before the pool is inspected, and before the lambda and the pool that
    // the threads refer to go out of scope.
    ASSERT_TRUE(a.Wait());
    ASSERT_TRUE(b.Wait());
    EXPECT_EQ(a.ExitCode(), 0u);
    EXPECT_EQ(b.ExitCode(), 0u);
    // Every node came back, none twice: the free list holds every node of every block.
    EXPECT_GT(kPool.GetBlockCount(), 1u);
    // Each block of 64 provides 63 nodes. One thread alone holds 1000 nodes at the peak of a
    // round, which takes at least 16 blocks.
    EXPECT_EQ(kPool.GetFreeNodeCount(), kPool.GetBlockCount() * 63u);
}

// ---------------------------------------------------------------------------------------------
// Growing value list

TEST(NiGrowingValueList, DoublesItsCapacity)
{
    // The capacity grows only when the list is full: to 1, 2, 4, 8, and to 16 for the ninth value.
    NiGrowingValueList kList;
    std::vector<uint32_t> aCapacities;
    for (uint32_t i = 0; i < 9; ++i)
    {
        kList.Add(i * 3);
        aCapacities.push_back(kList.GetCapacity());
    }
    EXPECT_EQ(aCapacities, (std::vector<uint32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(kList.GetSize(), 9u);
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(kList.GetAt(i), i * 3);
    // Index 9 is one past the end and reads as 0.
    EXPECT_EQ(kList.GetAt(9), 0u);
    kList.RemoveAll();
    EXPECT_EQ(kList.GetSize(), 0u);
    EXPECT_EQ(kList.GetCapacity(), 0u);
    // RemoveAll brought the capacity back to 0, so this shows that the list can grow again from
    // nothing.
    kList.Add(5);
    EXPECT_EQ(kList.GetAt(0), 5u);
}
