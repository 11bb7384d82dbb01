/*
 * Checks how a path is split into parts and joined again, and which places SearchPath proposes for
 * a file that another file refers to. The order under test is the path as given, its bare name,
 * the reference folder plus the path, then the reference folder plus the bare name. The last test
 * tries these candidates on a real folder tree through FileExists.
 */
#include "engine/system/EngineFile.h"
#include "engine/system/PathParts.h"
#include "engine/system/SearchPath.h"

#include "SystemTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs the search to its end, so a caller that wants the candidates again calls Reset first.
std::vector<std::string> Candidates(SearchPath& search)
{
    std::vector<std::string> out;
    std::string candidate;
    while (search.Next(candidate))
        out.push_back(candidate);
    return out;
}
} // namespace

TEST(PathPartsTest, SplitCases)
{
    struct Case
    {
        std::string path, drive, directory, fileName, extension;
    };
    // Only the last dot starts the extension, so "x.tar.gz" gives "x.tar" and ".gz", and a dot in
    // a folder name, as in "dir.d/", doesn't count. Both slash kinds end a directory.
    const Case cases[] = {
        {"c:\\data\\m.nif", "c:", "\\data\\", "m", ".nif"},
        {"tex\\a.dds", "", "tex\\", "a", ".dds"},
        {"a", "", "", "a", ""},
        {"x.tar.gz", "", "", "x.tar", ".gz"},
        {"dir.d/sub/file", "", "dir.d/sub/", "file", ""},
        {"d:noslash.txt", "d:", "", "noslash", ".txt"},
        {"folder\\", "", "folder\\", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        PathParts parts;
        // Split has to clear this field too; a leftover value would turn up in the path that Make
        // builds below.
        parts.subDirectory = "stale";
        parts.Split(c.path);
        EXPECT_EQ(parts.drive, c.drive);
        EXPECT_EQ(parts.directory, c.directory);
        EXPECT_EQ(parts.fileName, c.fileName);
        EXPECT_EQ(parts.extension, c.extension);
        EXPECT_EQ(parts.subDirectory, "");
        EXPECT_EQ(parts.Make(), c.path);
    }
}

TEST(PathPartsTest, MakeCompletesSeparatorsColonAndDot)
{
    PathParts parts;
    parts.drive = "c";
    parts.directory = "data";
    parts.fileName = "a";
    parts.extension = "dds";
    EXPECT_EQ(parts.Make(), "c:data\\a.dds");

    parts.subDirectory = "tex";
    EXPECT_EQ(parts.Make(), "c:data\\tex\\a.dds");
    // A forward slash already at the end is kept and gets no backslash after it.
    parts.directory = "data/";
    EXPECT_EQ(parts.Make(), "c:data/tex\\a.dds");
    // An empty directory adds no separator, otherwise the result would start at the drive's root.
    parts.directory.clear();
    EXPECT_EQ(parts.Make(), "c:tex\\a.dds");
}

TEST(SearchPathTest, ProposesFourCandidatesThenStops)
{
    SearchPath search;
    search.SetFilePath("tex\\a.dds");
    search.SetReferencePath("c:\\data\\m.nif");
    EXPECT_EQ(search.GetReferencePath(), "c:\\data\\");
    EXPECT_EQ(Candidates(search), (std::vector<std::string>{"tex\\a.dds", "a.dds",
                                                            "c:\\data\\tex\\a.dds",
                                                            "c:\\data\\a.dds"}));
    std::string untouched = "keep";
    // Once used up, Next returns false and leaves the caller's string as it was.
    EXPECT_FALSE(search.Next(untouched));
    EXPECT_EQ(untouched, "keep");

    search.Reset();
    std::string first;
    ASSERT_TRUE(search.Next(first));
    EXPECT_EQ(first, "tex\\a.dds");
}

TEST(SearchPathTest, EmptyPathsEmptyTheFields)
{
    SearchPath search;
    search.SetFilePath("a.dds");
    search.SetReferencePath("c:\\data\\m.nif");
    // Without a reference folder the last two candidates equal the first two; duplicates are still
    // proposed, so the count stays four.
    search.SetReferencePath("");
    EXPECT_EQ(search.GetReferencePath(), "");
    EXPECT_EQ(Candidates(search),
              (std::vector<std::string>{"a.dds", "a.dds", "a.dds", "a.dds"}));

    search.SetFilePath("");
    search.Reset();
    EXPECT_EQ(Candidates(search), (std::vector<std::string>{"", "", "", ""}));
}

TEST(SearchPathTest, LongPathsAreKeptWhole)
{
    // Each long part exceeds 256 characters by itself, and the third candidate is 304 + 280 + 1 +
    // 270 + 4 = 859 long, so any fixed-size path buffer would show up as a cut.
    const std::string deep = "c:\\" + std::string(300, 'd') + "\\";
    SearchPath search;
    search.SetFilePath(std::string(280, 's') + "\\" + std::string(270, 'n') + ".dds");
    search.SetReferencePath(deep + "m.nif");
    const auto all = Candidates(search);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2], deep + std::string(280, 's') + "\\" + std::string(270, 'n') + ".dds");
}

// The candidates against a real folder tree whose names differ in letter case from the paths
// written in the files.
TEST(SearchPathTest, FindsFilesInAMixedCaseTree)
{
    systemtest::TempFolder root;
    systemtest::WriteWholeFile(root.Path() / "Data" / "Tex" / "A.DDS", "a");
    systemtest::WriteWholeFile(root.Path() / "Data" / "b.Dds", "b");
    // Models.nif is never created: only the folder part of the reference is used.
    const std::string reference = root.Path().string() + "\\data\\Models.nif";

    struct Case
    {
        std::string file;
        int found; // index of the first candidate that exists, -1 for none
    };
    // "textures\\B.DDS" misses at index 2 because there is no such folder, then matches Data/b.Dds
    // by bare name at index 3.
    for (const Case& c : {Case{"TEX\\a.dds", 2}, Case{"textures\\B.DDS", 3},
                          Case{"tex\\missing.dds", -1}, Case{root / "DATA/tex/a.dds", 0}})
    {
        SCOPED_TRACE(c.file);
        SearchPath search;
        search.SetFilePath(c.file);
        search.SetReferencePath(reference);
        std::string candidate;
        int index = 0, found = -1;
        while (search.Next(candidate))
        {
            if (FileExists(candidate, 0))
            {
                found = index;
                break;
            }
            ++index;
        }
        EXPECT_EQ(found, c.found) << candidate;
    }
}
