/*
 * Runs the shader start-up helper against a scripted factory and checks the callbacks it installs,
 * the library it registers and where its failures are reported. The fixture points the global
 * message box at a recorder that fills a shared list, and tests compare that list to see what the
 * user would have been shown. It clears the logs and the shader folder before a test, since the
 * helper works on whatever files it finds there. A test that needs a factory has to call Factory()
 * before Initialize, because the helper uses the process-wide one. The last test calls the two
 * callbacks directly, without the helper.
 */
#include "game/graphics/ShaderHelper.h"
#include "game/graphics/tests/GraphicsTestSupport.h"
#include "game/graphics/tests/ScriptedShaderFactory.h"

#include "engine/main/ShaderFactory.h"
#include "engine/main/ShaderLibraryBase.h"
#include "engine/shaders/NSBShader.h"
#include "engine/system/EngineMessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using graphicstest::ScriptedShaderFactory;

// The list is reached through a function because RecordBox is a plain function pointer and cannot
// see the fixture. It lives as long as the process, so SetUp has to empty it.
std::vector<std::string>& Boxes()
{
    static std::vector<std::string> boxes;
    return boxes;
}

// A binary shader file with one implementation and one pass, saved below the work folder.
void SaveBinaryShader(const std::string& path, const char* name)
{
    // parent_path drops the file name, so "shader/sub/Water.nsb" makes the folders down to
    // shader/sub.
    std::filesystem::create_directories(
        std::filesystem::path(graphicstest::WorkFolder() + "/" + path).parent_path());
    NSBShaderPtr shader = new NSBShader;
    shader->SetName(name);
    shader->GetImplementation("Only", true, 0)->GetPass(0, true)->SetName("P");
    // ASSERT_TRUE leaves only this function; after a failed save the calling test still goes on.
    ASSERT_TRUE(shader->Save(graphicstest::WorkFolder() + "/" + path));
}

int RecordBox(const char* text, const char* caption, uint32_t)
{
    Boxes().push_back(std::string(caption) + ": " + text);
    return 0;
}

class ShaderHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Boxes().clear();
        // The message box is a global pointer, so the old one is kept here and put back in
        // TearDown; otherwise later tests would go on recording.
        m_OldBox = EngineMessageBox;
        EngineMessageBox = &RecordBox;
        graphicstest::ClearLogs();
        graphicstest::RemoveTree("shader");
    }
    void TearDown() override
    {
        EngineMessageBox = m_OldBox;
        // Null in tests that never called Factory(). Uninstalling drops the registered libraries
        // and the process-wide pointer, so that the next test starts without a factory.
        if (m_Factory)
            m_Factory->Uninstall();
        graphicstest::RemoveTree("shader");
    }

    // The smart pointer keeps the factory alive while it is the process-wide one, so the returned
    // reference stays valid until the fixture goes.
    ScriptedShaderFactory& Factory()
    {
        m_Factory = new ScriptedShaderFactory();
        m_Factory->Install();
        return *m_Factory;
    }

    EngineMessageBoxFunction m_OldBox = nullptr;
    NiPointer<ScriptedShaderFactory> m_Factory;
};

TEST_F(ShaderHelperTest, WithoutAShaderFactoryTheParserStepFailsThroughTheMessageBox)
{
    ShaderHelper helper;
    EXPECT_FALSE(helper.Initialize(""));
    // Comparing the whole list also proves that the failure brings up one box and not several.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ERROR: Failed to run shader parsers!"});
    // Without a renderer there is no shader program factory either.
    EXPECT_NE(graphicstest::LogText("error.log").find("Error Accessing ShaderFactory."),
              std::string::npos);

    // Without a message box the failure is silent.
    Boxes().clear();
    // The recorder is out of reach now, so this checks that Initialize tests the pointer before
    // calling it and still returns false.
    EngineMessageBox = nullptr;
    EXPECT_FALSE(helper.Initialize(""));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ShaderHelperTest, InitializeInstallsTheHooksAndRegistersTheBinaryLibrary)
{
    // One binary shader in the folder; no effect files, so the effect library makes nothing.
    SaveBinaryShader("shader/sub/Water.nsb", "Water");
    ScriptedShaderFactory& factory = Factory();
    ShaderHelper helper;
    EXPECT_TRUE(helper.Initialize(""));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(factory.GetRunParserCallback(), &ShaderHelper::RunParserCallback);
    EXPECT_EQ(factory.GetClassCreateCallback(), &ShaderHelper::CreateLibraryCallback);
    EXPECT_EQ(factory.libraries, std::vector<std::string>{"NSBShaderLib"});
}

// What the shader libraries report after the start-up (here a pixel program that did not
// compile, so that its pass would draw without it) lands in the console log as one line.
TEST_F(ShaderHelperTest, ReportsOfTheShaderLibrariesGoToTheConsoleLog)
{
    Factory();
    ShaderHelper helper;
    ASSERT_TRUE(helper.Initialize(""));
    // Cleared after Initialize, so that the count of lines below sees only the report made here.
    graphicstest::ClearLogs();
    EXPECT_EQ(ShaderFactory::ReportError(1, 0,
                                         "Failed to compile shader %s in file %s\nError: %s\n",
                                         "ColouredPS", "shader/Sky.hlsl",
                                         "Sky.hlsl: pixel input semantic \"POSITION\"\n  "
                                         "is not supported"),
              0);
    // Line breaks inside the report turn into single spaces: the one before "Error:" and the one
    // followed by two spaces before "is not supported". The one at the end of the format is
    // dropped, and the log adds its own "\r\n".
    const std::string log = graphicstest::LogText("console.log");
    EXPECT_NE(log.find("COMMENT: \"Shader: Failed to compile shader ColouredPS in file "
                       "shader/Sky.hlsl Error: Sky.hlsl: pixel input semantic \"POSITION\" is not "
                       "supported\"\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ShaderHelperTest, TextShadersAreCompiledBeforeTheBinaryLibraryLoads)
{
    // Only a text shader in the folder: the binary library finds a shader only when the parser
    // ran first and wrote it.
    std::filesystem::create_directories(graphicstest::WorkFolder() + "/shader/text");
    std::filesystem::copy_file(std::string(TAMBER_SOURCE_DIR) +
                                   "/engine/shaders/tests/nsf/water.nsf",
                               graphicstest::WorkFolder() + "/shader/text/water.nsf");
    ScriptedShaderFactory& factory = Factory();
    ShaderHelper helper;
    EXPECT_TRUE(helper.Initialize(""));
    EXPECT_TRUE(std::filesystem::exists(graphicstest::WorkFolder() + "/shader/text/Water.NSB"));
    // One library again: with no effect files in the folder the effect library is not registered.
    EXPECT_EQ(factory.libraries, std::vector<std::string>{"NSBShaderLib"});
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ShaderHelperTest, CallbacksPickTheModuleByTheTextItContains)
{
    // The library callback only makes a library when the folder holds a shader for it, so the
    // accepted cases need this file.
    SaveBinaryShader("shader/Water.nsb", "Water");
    const char* const folders[] = {"shader"};

    struct Case
    {
        std::string module;
        bool made;
    };
    // A match anywhere in the module name is enough, so a path before it or a "D" after it does no
    // harm. In the last case the 255 letters leave room for just "NSBS" before the cut at 259, and
    // the search fails.
    const Case cases[] = {
        {"NSBShaderLib.nl9", true},
        {"path/NSBShaderLibD.nl9", true},
        {"NiD3DXEffectShaderLib.nl9", false}, // no effect files in the folder
        {"Other.nl9", false},
        {"", false},
        // The name is cut at 259 characters before it is searched.
        {std::string(255, 'x') + "NSBShaderLib", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.module);
        // The start value 1 is neither null nor a library, so a refused module passes only if the
        // callback itself writes null. The smart pointer below would otherwise use the bad
        // address.
        ShaderLibraryBase* library = reinterpret_cast<ShaderLibraryBase*>(1);
        const bool made = ShaderHelper::CreateLibraryCallback(c.module.c_str(), nullptr, 1, folders,
                                                              true, &library);
        // Takes over the library, which is then released at the end of each round.
        ShaderLibraryBasePtr holder = library;
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(library != nullptr, c.made);
    }
    // A missing module name and a missing place for the result are both refused without a crash.
    ShaderLibraryBase* unused = nullptr;
    EXPECT_FALSE(ShaderHelper::CreateLibraryCallback(nullptr, nullptr, 1, folders, true, &unused));
    EXPECT_FALSE(
        ShaderHelper::CreateLibraryCallback("NSBShaderLib", nullptr, 1, folders, true, nullptr));

    std::filesystem::copy_file(std::string(TAMBER_SOURCE_DIR) +
                                   "/engine/shaders/tests/nsf/water.nsf",
                               graphicstest::WorkFolder() + "/shader/water.nsf");
    EXPECT_EQ(ShaderHelper::RunParserCallback("Other.np9", nullptr, "shader", true), 0);
    EXPECT_EQ(ShaderHelper::RunParserCallback("NSFParserLib.np9", nullptr, "shader", true), 1);
    EXPECT_EQ(ShaderHelper::RunParserCallback(nullptr, nullptr, "shader", true), 0);
}
} // namespace
