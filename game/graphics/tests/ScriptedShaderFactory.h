#pragma once
// A shader factory for the graphics tests: hands out the shaders a test gives it by name and
// records what it was asked for and which libraries were registered with it. Install makes it
// the process-wide factory; Uninstall (also on destruction) takes it out again.
#include "engine/main/NiShader.h"
#include "engine/main/ShaderLibraryBase.h"
#include "engine/main/tests/StubShaderFactory.h"

#include <map>
#include <string>
#include <vector>

namespace graphicstest
{
class ScriptedShaderFactory : public StubShaderFactory
{
public:
    ScriptedShaderFactory() = default;
    ~ScriptedShaderFactory() override { Uninstall(); }

    void Install() { SetInstance(this); }
    void Uninstall()
    {
        if (GetInstance() == this)
        {
            m_Libraries.clear();
            SetInstance(nullptr);
        }
    }

    // The shader the factory hands out under the name (implementation 0).
    NiShader* AddShader(const std::string& name)
    {
        NiShaderPtr& shader = m_Shaders[name];
        shader = new NiShader(name.c_str(), 0);
        return shader;
    }

    NiShader* RetrieveShader(const char* name, uint32_t implementation, bool) override
    {
        requests.push_back(std::string(name ? name : "") + "#" + std::to_string(implementation));
        auto it = m_Shaders.find(name ? name : "");
        return it == m_Shaders.end() || implementation != 0 ? nullptr : it->second;
    }
    void InsertLibrary(ShaderLibraryBase* library) override
    {
        libraries.push_back(library->GetName());
        m_Libraries.push_back(library);
    }
    void RemoveAllLibrariesImpl() override { m_Libraries.clear(); }

    std::vector<std::string> requests;  // "name#implementation", in order
    std::vector<std::string> libraries; // names of the registered libraries, in order

private:
    std::map<std::string, NiShaderPtr> m_Shaders;
    std::vector<ShaderLibraryBasePtr> m_Libraries;
};
} // namespace graphicstest
