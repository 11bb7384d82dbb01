// Saving and loading a large document (10,000 object elements of 10 values each: 100,000 value
// elements), as text and in the "COMP" form.
#include "game/data/XmlDocument.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr int Objects = 10000;

// Builds the same document on every call, so the plain and packed runs handle equal data. The
// values mix integers, floating point, flags, narrow and wide text and a small vector, so that
// many value types share in the measured time.
void Fill(XmlDocument& document)
{
    XmlNode* objects = document.AddChild("objects");
    for (int i = 0; i < Objects; ++i)
    {
        XmlNode* object = document.AddChild(std::to_string(i), objects);
        document.AddValue("id", uint32_t(1000 + i), object);
        document.AddValue("name", std::string("zebra") + std::to_string(i), object);
        document.AddValue("folder", std::string("animals\\savanna"), object);
        document.AddValue("health", int32_t(i % 100), object);
        document.AddValue("hunger", 0.25f * float(i % 7), object);
        // Most thirds have no exact binary form, unlike the quarter steps of "hunger", so these
        // values have long decimal expansions.
        document.AddValue("age", double(i) / 3.0, object);
        document.AddValue("visible", (i & 1) != 0, object);
        document.AddValue("created", int64_t(i) * 86400, object);
        document.AddValue("label", std::u16string(u"Zebra"), object);
        // AddVector returns the new node, and its vector is filled in place: object 5 gets {5, 6,
        // 7}.
        document.AddVector<XmlInt>("btag", object)->GetVector<XmlInt>()->assign({i, i + 1, i + 2});
    }
}

// The benchmark works in a scratch folder of its own, removed at exit.
std::string MakeFolder()
{
    std::string pattern = (fs::temp_directory_path() / "tamber_bench_XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    fs::current_path(pattern);
    fs::create_directories("Logging");
    return pattern;
}

// Declared ahead because Folder registers this function, while its body calls Folder.
void RemoveFolder();

const std::string& Folder()
{
    static const std::string folder = MakeFolder();
    // The comma expression registers the handler once and yields true. It must come after the
    // folder string is constructed: exit handlers and static destructors run in reverse order, so
    // RemoveFolder still finds the string alive.
    static const bool removedAtExit = (std::atexit(RemoveFolder), true);
    (void)removedAtExit;
    return folder;
}

void RemoveFolder()
{
    // An exception that leaves an exit handler ends in std::terminate, so the error_code overloads
    // are used.
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(Folder(), ec);
}

void Save(benchmark::State& state, bool compressed, const char16_t* path)
{
    // Called for its side effect: the first call enters the scratch folder, where the relative
    // path is then written.
    Folder();
    XmlDocument document;
    Fill(document);
    document.SetCompression(compressed);
    // The document is filled before the loop, so only the saving is timed. Each pass overwrites
    // the same file.
    for (auto _ : state)
        if (!document.SaveXMLFile(path))
            state.SkipWithError("save failed");
    // Each char16_t is narrowed to one char, which is correct only for ASCII paths such as the
    // constants passed below.
    const std::u16string name(path);
    state.counters["file_bytes"] = double(fs::file_size(std::string(name.begin(), name.end())));
}

void Load(benchmark::State& state, bool compressed, const char16_t* path)
{
    Folder();
    {
        // Load writes its own input, so it does not depend on a save benchmark having run first,
        // for instance under a filter. The block frees this document before timing starts.
        XmlDocument document;
        Fill(document);
        document.SetCompression(compressed);
        document.SaveXMLFile(path);
    }
    for (auto _ : state)
    {
        // A new document for each pass makes every load start empty. Its construction and
        // destruction are part of the measured time.
        XmlDocument document;
        if (!document.LoadXMLFile(path))
            state.SkipWithError("load failed");
        // Using the result keeps the compiler from discarding it as unused.
        benchmark::DoNotOptimize(document.GetRoot().GetEntries().size());
    }
}

void BM_SavePlain(benchmark::State& state) { Save(state, false, u"plain.sav"); }
void BM_SaveCompressed(benchmark::State& state) { Save(state, true, u"packed.sav"); }
void BM_LoadPlain(benchmark::State& state) { Load(state, false, u"plain.sav"); }
void BM_LoadCompressed(benchmark::State& state) { Load(state, true, u"packed.sav"); }
} // namespace

BENCHMARK(BM_SavePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCompressed)->Unit(benchmark::kMillisecond);
