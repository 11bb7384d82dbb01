#include "game/environment/CSpeedTreeWrapper.h"

#include "platform/win32/MessageBox.h"
#include "platform/win32/Paths.h"

#include <cstdio>

namespace
{
const CSpeedTreeWrapper::Script* g_script = nullptr;
} // namespace

void CSpeedTreeWrapper::SetScript(const Script* script)
{
    g_script = script;
}

CSpeedTreeWrapper::CSpeedTreeWrapper(int) {}

CSpeedTreeWrapper::~CSpeedTreeWrapper() = default;

bool CSpeedTreeWrapper::LoadTree(const std::string& path)
{
    bool loaded = false;
    if (g_script && g_script->load)
        loaded = g_script->load(path);
    else if (FILE* file = platform::OpenFile(path, "rb"))
    {
        loaded = std::fgetc(file) != EOF;
        std::fclose(file);
    }
    if (!loaded)
    {
        platform::MessageBox("Tree file could not be loaded: " + path, "SpeedTreeRT Error",
                                 platform::MB_OK);
        return false;
    }
    m_Path = path;
    return true;
}

std::string CSpeedTreeWrapper::GetBranchTextureFileName() const
{
    return g_script ? g_script->branchTexture : std::string();
}

bool CSpeedTreeWrapper::Compute(unsigned, float, float)
{
    if (g_script && g_script->compute)
        return g_script->compute();
    return !m_Path.empty();
}
