/*
 * Checks the SHA-1 digest and the data-file verification built on it. VerifyDataFiles takes its
 * file list from the hkfiles key of game.def (true) or from the file= lines of version.def
 * (false), and compares the joined reports of those files with an expected text. Definition values
 * outlive a case, so the fixture resets them on both sides.
 */
#include "game/shell/DefinitionFiles.h"
#include "game/shell/IntegrityCheck.h"
#include "ShellTestSupport.h"

using namespace shell;

TEST(Sha1Digest, StandardVectorsAndReports)
{
    Sha1Digest d;
    const std::string abc = "abc";
    d.Update(reinterpret_cast<const uint8_t*>(abc.data()), abc.size());
    d.Final();
    EXPECT_EQ(d.Report(Sha1Digest::REPORT_HEX),
              "A9 99 3E 36 47 06 81 6A BA 3E 25 71 78 50 C2 6C 9C D0 D8 9D");
    // The same bytes in decimal: A9 is 169, 99 is 153, 3E is 62. The twelfth character is the
    // first digit of 54 (36).
    EXPECT_EQ(d.Report(Sha1Digest::REPORT_DIGIT).substr(0, 12), "169 153 62 5");
    EXPECT_EQ(d.Report(7), "Error: Unknown report type!");
}

namespace
{
struct IntegrityTest : ::testing::Test
{
    TempWorkingFolder work;
    void SetUp() override
    {
        ResetDefinitionValues();
        // A million 'a' spans many 8000-byte pieces.
        work.Write("d1.dat", std::string(1000000, 'a'));
        work.Write("d2.dat", "");
        work.Write("sub/d3.dat", "zoo");
    }
    void TearDown() override { ResetDefinitionValues(); }
    std::string Report(const char* path)
    {
        std::string r;
        EXPECT_TRUE(HashFileToHex(path, r));
        return r;
    }
};
} // namespace

TEST_F(IntegrityTest, FileReportsAreSha1OfTheWholeFile)
{
    EXPECT_EQ(Report("d1.dat"), "34 AA 97 3C D4 C4 DA A4 F6 1E EB 2B DB AD 27 31 65 34 01 6F");
    EXPECT_EQ(Report("d2.dat"), "DA 39 A3 EE 5E 6B 4B 0D 32 55 BF EF 95 60 18 90 AF D8 07 09");
    // Twenty bytes of two digits with 19 blanks between them: 40 + 19 = 59.
    EXPECT_EQ(Report("d2.dat").size(), 59u);
    std::string r;
    EXPECT_FALSE(HashFileToHex("missing.dat", r));
}

TEST_F(IntegrityTest, DefinitionKeyListMustMatchInOrderAndContent)
{
    work.Write("game.def", "hkfiles=d1.dat,sub\\d3.dat\n");
    ASSERT_TRUE(ReadDefinitionFile("game.exe"));
    // Reports are joined in list order with no separator, which gives 118 characters here.
    const std::string expected = Report("d1.dat") + Report("sub/d3.dat");
    EXPECT_TRUE(VerifyDataFiles(true, expected));
    EXPECT_FALSE(VerifyDataFiles(true, Report("sub/d3.dat") + Report("d1.dat")));
    EXPECT_FALSE(VerifyDataFiles(true, Report("d1.dat")));
    // Text left over after the last listed file fails as well.
    EXPECT_FALSE(VerifyDataFiles(true, expected + Report("d2.dat")));
    // Same length, one letter changed: the content decides, not the size.
    work.Write("sub/d3.dat", "zoO");
    EXPECT_FALSE(VerifyDataFiles(true, expected));
    EXPECT_FALSE(VerifyDataFiles(true)); // the program's own text belongs to the shipped data
}

TEST_F(IntegrityTest, MissingKeyOrFileFails)
{
    work.Write("game.def", "lang=en\n");
    ASSERT_TRUE(ReadDefinitionFile("game.exe"));
    // Without the key the check fails even though the expected text is empty too.
    EXPECT_FALSE(VerifyDataFiles(true, ""));
    ResetDefinitionValues();
    work.Write("game.def", "hkfiles=d1.dat,gone.dat\n");
    ReadDefinitionFile("game.exe");
    // The expected text covers the file that exists; the missing one is not skipped.
    EXPECT_FALSE(VerifyDataFiles(true, Report("d1.dat")));
    ResetDefinitionValues();
    EXPECT_FALSE(VerifyDataFiles(true, "")); // no document read
}

TEST_F(IntegrityTest, VersionDefFileLines)
{
    EXPECT_FALSE(VerifyDataFiles(false, "")); // no version.def
    // Leading blanks, a carriage return and unrelated lines must not end up in the list.
    work.Write("version.def", "  file=d1.dat\r\nother line\nfile=sub\\d3.dat\n");
    ReadDefinitionFile("game.exe");
    std::vector<std::string> files;
    ASSERT_TRUE(BuildDataFileList(false, files));
    EXPECT_EQ(files, (std::vector<std::string>{"d1.dat", "sub\\d3.dat"}));
    EXPECT_TRUE(VerifyDataFiles(false, Report("d1.dat") + Report("sub/d3.dat")));

    work.Write("version.def", "file=d2.dat \n");
    // The vector still holds two names from before, and the call replaces them.
    ASSERT_TRUE(BuildDataFileList(false, files));
    EXPECT_EQ(files, (std::vector<std::string>{"d2.dat "})); // blanks after the name stay
    work.Write("version.def", "nothing here\n");
    EXPECT_FALSE(VerifyDataFiles(false, "")); // an empty list fails
}
