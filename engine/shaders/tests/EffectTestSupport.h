#pragma once
// Effect-library tests: fixture paths, a renderer on the recording device with the effect
// library's process-wide state torn down after each test, and the reports of the shader
// factory collected.
#include "engine/dx9/tests/DrawTestSupport.h"
#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NiD3DXEffectFactory.h"
#include "engine/shaders/NiD3DXEffectShaderLib.h"

#include <string>
#include <vector>

namespace effecttest
{
inline std::string EffectFixture(const char* pcName)
{
    return std::string(TAMBER_TEST_DIR) + "/effects/" + pcName;
}

inline std::vector<std::string>& EffectReports()
{
    static std::vector<std::string> s_kReports;
    return s_kReports;
}

inline int32_t CollectReport(const char* pcMessage, uint32_t, uint32_t)
{
    EffectReports().push_back(pcMessage);
    return 0;
}

class EffectTest : public drawtest::DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        NiD3DXEffectShaderLibInitialize();
        EffectReports().clear();
        ShaderFactory::SetErrorCallback(&CollectReport);
    }

    void TearDown() override
    {
        library = nullptr;
        ShaderFactory::SetErrorCallback(nullptr);
        NiD3DXEffectShaderLibShutdown();
        DrawTest::TearDown();
    }

    bool Reported(const std::string& kText) const
    {
        for (const std::string& kReport : EffectReports())
            if (kReport.find(kText) != std::string::npos)
                return true;
        return false;
    }

    NiPointer<NiD3DXEffectShaderLib> library;
};
} // namespace effecttest
