// Linked into every test program. A program that holds the shader code (the isolated compiles
// and translations) forks each of them from a small process started before its first test, as
// the game does first thing in main: a fork of the grown test program costs in proportion to
// its size. Programs without the shader code leave the call out (the reference is weak, so the
// code is not linked in for it).
#include <gtest/gtest.h>

namespace platform::shadercode
{
[[gnu::weak]] bool StartIsolationProcess();
}

namespace
{
class IsolationProcess : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (&platform::shadercode::StartIsolationProcess != nullptr)
            platform::shadercode::StartIsolationProcess();
    }
};

[[maybe_unused]] ::testing::Environment* const kIsolation =
    ::testing::AddGlobalTestEnvironment(new IsolationProcess);
} // namespace
