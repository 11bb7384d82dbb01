/*
 * Checks that replacing a file on disk is all or nothing: a save either puts the new contents in
 * place and keeps the old ones as a backup on request, or leaves the target and the backup
 * untouched. The first test calls SaveFileSafely directly. The second runs it and three document
 * classes through one list of save callbacks, each first under a file size limit and then without
 * it. All paths are relative, so the tests rely on the scratch working folder that the test
 * environment enters.
 */
#include "game/data/SafeFile.h"

#include "game/data/IniDocument.h"
#include "game/data/WideTextTable.h"
#include "game/data/XmlDocument.h"
#include "game/data/tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

using datatest::Exists;
using datatest::ReadBytes;
using datatest::WriteBytes;

namespace
{
// While it lives, no file may grow beyond a few bytes, so every longer write fails.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit returns
        // an error that the code under test can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_Old);
        rlimit limit = m_Old;
        // Only the soft limit is lowered. The hard limit keeps its value, so the destructor may
        // raise the soft limit again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_Old); }

private:
    rlimit m_Old{};
};
} // namespace

TEST(SafeSave, ReplacesTheFileAndKeepsABackupOnRequest)
{
    WriteBytes("safe.txt", "old");
    EXPECT_EQ(SaveFileSafely("safe.txt", "new", "safe.bak"), SafeSaveResult::Saved);
    EXPECT_EQ(ReadBytes("safe.txt"), "new");
    EXPECT_EQ(ReadBytes("safe.bak"), "old");
    EXPECT_FALSE(Exists("safe.txt.tmp"));
    // With no old file there is nothing to back up, so fresh.bak must not appear. Empty contents
    // still count as a successful save.
    EXPECT_EQ(SaveFileSafely("fresh.txt", "", "fresh.bak"), SafeSaveResult::Saved);
    EXPECT_EQ(ReadBytes("fresh.txt"), "");
    EXPECT_FALSE(Exists("fresh.bak"));
    EXPECT_EQ(SaveFileSafely("no_such_folder\\x.txt", "x"), SafeSaveResult::OpenFailed);
}

TEST(SafeSave, AFailedWriteLeavesEveryWritersOldFileWhole)
{
    datatest::ResetLogs();
    XmlDocument xml;
    for (int i = 0; i < 100; ++i)
        xml.AddValue("value" + std::to_string(i), int32_t(i));
    XmlDocument packed; // packs to far more than the limit below
    packed.SetCompression(true);
    // The products reach 1999 * 7919 = 15,830,081, which fits an int32_t.
    for (int i = 0; i < 2000; ++i)
        packed.AddValue("value" + std::to_string(i), int32_t(i * 7919));
    IniDocument ini(false, false);
    for (int i = 0; i < 100; ++i)
        ini.AddValue("key" + std::to_string(i), "value");
    WideTextTable table(u"|");
    for (uint16_t row = 0; row < 100; ++row)
        table.SetCell(0, row, u"a cell of text");

    // The callbacks capture the documents by reference, and each file name must match the one its
    // callback saves to, because the checks below look only at that name.
    const std::vector<std::pair<std::string, std::function<bool()>>> writers = {
        {"doc.xml", [&] { return xml.SaveXMLFile(u"doc.xml"); }},
        {"doc.sav", [&] { return packed.SaveXMLFile(u"doc.sav"); }},
        {"doc.ini", [&] { return ini.Save("doc.ini"); }},
        {"doc.txt", [&] { return table.Save("doc.txt"); }},
        {"raw.txt", [&] {
             return SaveFileSafely("raw.txt", std::string(1000, 'x')) == SafeSaveResult::Saved;
         }},
    };
    for (const auto& [file, save] : writers)
    {
        WriteBytes(file, "old contents");
        WriteBytes("doc.bak", "old backup");
        bool saved;
        {
            // The inner block lifts the limit before the checks run, so test output that goes to a
            // file is not cut off too.
            FileSizeLimit limit(64);
            saved = save();
        }
        EXPECT_FALSE(saved) << file;
        EXPECT_EQ(ReadBytes(file), "old contents") << file;
        EXPECT_EQ(ReadBytes("doc.bak"), "old backup") << file;
        EXPECT_FALSE(Exists(file + ".tmp")) << file;
        EXPECT_TRUE(save()) << file; // without the limit the same save goes through
    }
}
