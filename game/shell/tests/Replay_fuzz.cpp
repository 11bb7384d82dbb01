// libFuzzer target: an event replay file (24-byte event records) played through an event
// system with a handler for every kind of event, frame by frame until the replay ends (at most
// 600 frames). Key presses register a further handler and releases remove it again, so that
// the lists change while events are handed out.
#include "game/data/LogFiles.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
volatile int64_t g_sink = 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    fs::current_path(folder);
    fs::create_directories("Logging");
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    LOGFILES().SetVerbose(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 24 * 4096)
        return 0;
    if (FILE* file = std::fopen("replay.bin", "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    EventSystemImpl events;
    events.Initialize();
    int64_t seen = 0;
    for (int32_t kind = 0; kind < kEventKindCount; ++kind)
        events.RegisterHandler(
            "Replay::Kind" + std::to_string(kind),
            [&events, &seen](EventData event)
            {
                seen += int64_t(event.key) + event.MouseX() + event.MouseY();
                if (event.type == evtKeyPress)
                    events.RegisterHandler("Replay::Held", [](EventData) { return true; },
                                           evtKeyRepeat, event.key);
                else if (event.type == evtKeyRelease)
                    events.UnregisterHandler("Replay::Held", evtKeyRepeat);
                return true;
            },
            kind);
    events.Start(0.0f);
    events.OpenReplayFile("replay.bin");
    for (int frame = 0; frame < 600 && events.IsReplaying(); ++frame)
        events.Update(0.04f);
    events.Stop();
    events.Clear();
    g_sink = seen;
    return 0;
}
