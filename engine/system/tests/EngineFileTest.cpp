/*
 * Tests the two replaceable hooks behind OpenEngineFile and FileExists. By default both work on
 * disk files through BufferedFile; a replaced hook takes over completely until null restores the
 * default. The hooks are shared by the whole process, so a test that replaces them must restore
 * them before it ends.
 */
#include "engine/system/BufferedFile.h"
#include "engine/system/EngineFile.h"
#include "engine/system/MemoryStream.h"

#include "SystemTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string g_lastHookPath;

// Stands in for an archive and ignores mode and buffer size. The content is static so that it
// outlives the call, and 12 is its length without the terminator.
std::unique_ptr<BinaryStream> ArchiveOpen(std::string_view path, int32_t, uint32_t)
{
    g_lastHookPath = path;
    static const char kContent[] = "from archive";
    return std::make_unique<MemoryStream>(kContent, 12);
}

bool ArchiveExists(std::string_view path, int32_t) { return path == "packed.nif"; }
} // namespace

TEST(EngineFileTest, DefaultHooksOpenAndTestFilesThroughBufferedFiles)
{
    systemtest::TempFolder dir;
    systemtest::WriteWholeFile(dir.Path() / "Scene.NIF", "nif bytes");

    // Mode 0 opens for reading and mode 1, used further down, for writing. The name differs from
    // Scene.NIF in case and must still be found.
    auto file = OpenEngineFile(dir / "scene.nif", 0, 32768);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->IsGood());
    auto* buffered = dynamic_cast<BufferedFile*>(file.get());
    ASSERT_NE(buffered, nullptr);
    EXPECT_EQ(buffered->GetBufferSize(), 32768u);
    EXPECT_EQ(buffered->GetFileSize(), 9u);

    auto missing = OpenEngineFile(dir / "missing.nif", 0, 32768);
    ASSERT_NE(missing, nullptr); // a stream is made; it is simply not good
    EXPECT_FALSE(missing->IsGood());

    EXPECT_TRUE(FileExists(dir / "SCENE.nif", 0));
    EXPECT_FALSE(FileExists(dir / "missing.nif", 0));
    EXPECT_FALSE(FileExists(dir.Path().string(), 0)); // a folder is not a file

    {
        auto out = OpenEngineFile(dir / "out.nif", 1, 32768);
        ASSERT_TRUE(out->IsGood());
        EXPECT_EQ(out->Write("saved", 5), 5u);
    } // destroying the stream writes and closes the file
    EXPECT_EQ(systemtest::ReadWholeFile(dir.Path() / "out.nif"), "saved");
}

TEST(EngineFileTest, ReplacedHooksAreUsedUntilNullRestoresTheDefaults)
{
    systemtest::TempFolder dir;
    systemtest::WriteWholeFile(dir.Path() / "real.nif", "real");

    SetOpenEngineFileHook(&ArchiveOpen);
    SetFileExistsHook(&ArchiveExists);
    auto file = OpenEngineFile("packed.nif", 0, 32768);
    char buf[16] = {};
    EXPECT_EQ(file->Read(buf, 16), 12u);
    EXPECT_EQ(std::string(buf), "from archive");
    EXPECT_EQ(g_lastHookPath, "packed.nif");
    EXPECT_TRUE(FileExists("packed.nif", 0));
    // The file is on disk, but the replaced hook knows only packed.nif; there is no fallback to
    // the default.
    EXPECT_FALSE(FileExists(dir / "real.nif", 0));

    SetOpenEngineFileHook(nullptr);
    SetFileExistsHook(nullptr);
    EXPECT_TRUE(FileExists(dir / "real.nif", 0));
    auto real = OpenEngineFile(dir / "real.nif", 0, 32768);
    EXPECT_EQ(real->Read(buf, 16), 4u);
}
