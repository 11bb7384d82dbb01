/*
 * Runs one table row through a fixed chain of checks: build, create by class name, save and load,
 * save again, clone, change the clone, look for the viewer title. The loaded objects are the input
 * of the second save, and the clone is changed only after it has compared equal to its subject.
 * The live-object count taken at the start is compared once the inner block has released its smart
 * pointers.
 */
#include "engine/main/tests/ConformanceRunner.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/tests/FileTestSupport.h"

namespace conformance
{
void CheckRow(const Row& kRow, const CheckOptions& kOptions)
{
    // A failed ASSERT further down returns from the function at once, so the leak check at the end
    // is then not reached.
    const int32_t iLiveBefore = NiRefObject::GetTotalObjectCount();
    {
        const Objects kObjects = kRow.m_fnBuild();
        ASSERT_FALSE(kObjects.empty());
        NiObject* pkSubject = kObjects[0];
        ASSERT_NE(pkSubject, nullptr);
        EXPECT_EQ(kRow.m_kClassName, pkSubject->GetRTTI()->GetName());

        NiObjectPtr spCreated = CreateObjectByName(kRow.m_kClassName.c_str());
        ASSERT_NE(spCreated, nullptr) << "no create function";
        EXPECT_TRUE(spCreated->IsExactly(pkSubject->GetRTTI()));

        const std::vector<NiObject*> kRaw(kObjects.begin(), kObjects.end());
        std::vector<uint8_t> kBytes;
        const Objects kLoaded = filetest::RoundTrip(kRaw, &kBytes);
        ASSERT_EQ(kLoaded.size(), kObjects.size());
        NiObject* pkLoaded = kLoaded[0];
        ASSERT_NE(pkLoaded, nullptr);
        EXPECT_NE(pkLoaded, pkSubject);
        EXPECT_TRUE(pkSubject->IsEqual(pkLoaded));
        EXPECT_TRUE(pkLoaded->IsEqual(pkSubject));

        const std::vector<NiObject*> kRawLoaded(kLoaded.begin(), kLoaded.end());
        std::vector<uint8_t> kBytesAgain;
        const Objects kReloaded = filetest::RoundTrip(kRawLoaded, &kBytesAgain);
        EXPECT_EQ(kBytes, kBytesAgain);

        Objects kClones(kObjects.size());
        {
            CloningProcess kCloning(CloningProcess::COPY_EXACT, '$');
            // Counts down without using a wrapped unsigned index: two objects are visited as 1,
            // then 0.
            for (size_t i = kObjects.size(); i-- > 0;)
                kClones[i] = kObjects[i]->GetOrCreateClone(kCloning);
            for (size_t i = kObjects.size(); i-- > 0;)
                kObjects[i]->ProcessClone(kCloning);
        }
        NiObject* pkClone = kClones[0];
        ASSERT_NE(pkClone, nullptr);
        EXPECT_EQ(pkClone == pkSubject, kOptions.m_bSharedByClones);
        EXPECT_TRUE(pkSubject->IsEqual(pkClone));
        EXPECT_TRUE(pkClone->IsEqual(pkSubject));
        EXPECT_FALSE(pkSubject->IsEqual(nullptr));

        if (kRow.m_fnMutate)
        {
            kRow.m_fnMutate(pkClone);
            EXPECT_FALSE(pkSubject->IsEqual(pkClone)) << "a changed clone still compares equal";
        }

        const std::string kTitle = "--- " + kRow.m_kClassName + " ---";
        // Starting at true makes the search below unable to fail.
        bool bTitle = kOptions.m_bNoViewerTitle;
        for (const std::string& kLine : filetest::ViewerLines(pkSubject))
            bTitle = bTitle || kLine == kTitle;
        EXPECT_TRUE(bTitle) << "no viewer line " << kTitle;
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLiveBefore) << "objects leaked";
}

// Needs the test parameters in the order of Rows(), since the index is used on both. If rows 0 and
// 4 share a class, the second one gets the suffix _4.
std::string RowName(const ::testing::TestParamInfo<Row>& kInfo)
{
    const std::string& kName = kInfo.param.m_kClassName;
    for (size_t i = 0; i < kInfo.index; ++i)
    {
        if (Rows()[i].m_kClassName == kName)
            return kName + "_" + std::to_string(kInfo.index);
    }
    return kName;
}
} // namespace conformance
