// libFuzzer target: the music file reader (libsndfile behind MusicDecoder) over any bytes,
// opened and decoded to its end.
#include "platform/dshow/MusicDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string kPath = "/tmp/tamber_musicfuzz_" + std::to_string(::getpid());
    if (FILE* file = std::fopen(kPath.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    platform::MusicDecoder decoder;
    if (decoder.Open(kPath))
    {
        std::vector<int16_t> pcm;
        for (int i = 0; i < 4096 && decoder.Read(pcm, 4096) > 0; ++i)
        {
        }
        decoder.SeekFrame(decoder.GetFrames() / 2);
        decoder.Read(pcm, 64);
    }
    std::remove(kPath.c_str());
    return 0;
}
