#pragma once
// A base for the test factories: answers the renderer-side operations with nothing, so that a
// test factory states only the operations it watches.
#include "engine/main/ShaderFactory.h"

class StubShaderFactory : public ShaderFactory
{
public:
    uint32_t GetMinorPixelShaderVersion(uint32_t) override { return 0; }
    uint32_t GetMajorPixelShaderVersion(uint32_t) override { return 0; }
    uint32_t CreatePixelShaderVersion(uint8_t, uint8_t) override { return 0; }
    uint32_t GetMinorVertexShaderVersion(uint32_t) override { return 0; }
    uint32_t GetMajorVertexShaderVersion(uint32_t) override { return 0; }
    uint32_t CreateVertexShaderVersion(uint8_t, uint8_t) override { return 0; }
    const char* GetRendererString() const override { return "Test"; }
    const char* GetFirstProgramDirectory(uint32_t&) override { return nullptr; }
    const char* GetNextProgramDirectory(uint32_t&) override { return nullptr; }
    void AddProgramDirectory(const char*) override {}
    void RemoveProgramDirectory(const char*) override {}
    void RemoveAllProgramDirectories() override {}
};
