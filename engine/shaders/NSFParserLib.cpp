/*
 * Turns a folder of text shaders into binary ones: it lists the files, parses each in turn and
 * saves every shader of a file that parsed without error into that file's own folder. The parser
 * holds the shaders of one file only, so they are saved before the next file is parsed. The result
 * counts successful saves, not text files.
 */
#include "engine/shaders/NSFParserLib.h"

#include "engine/dx9/NiD3DUtility.h"
#include "engine/shaders/NSFParser.h"
#include "engine/shaders/NSFShaderHolder.h"
#include "engine/shaders/ShaderFileLoader.h"

namespace
{
// The folder part of a path, with its trailing separator ("" for a bare file name).
std::string FolderOf(const std::string& kPath)
{
    // The separator stays in the result, so a file name can be appended directly: "fx\skin.NSF"
    // gives "fx\" and "C:skin.NSF" gives "C:".
    const size_t uiSlash = kPath.find_last_of("\\/:");
    return uiSlash == std::string::npos ? std::string() : kPath.substr(0, uiSlash + 1);
}
} // namespace

uint32_t NSFParserLibFindFiles(std::string_view kFolder, std::string_view kExtension, bool bRecurse,
                               std::vector<std::string>& rkList)
{
    return ShaderFileLoader::FindFiles(kFolder, kExtension, bRecurse, rkList);
}

uint32_t NSFParserLibRunParser(const char* pcFolder, bool bRecurse)
{
    if (!pcFolder || !*pcFolder)
        return 0;
    std::vector<std::string> kFiles;
    NSFParserLibFindFiles(pcFolder, ".NSF", bRecurse, kFiles);
    uint32_t uiWritten = 0;
    NSFRestartScanner();
    for (const std::string& kPath : kFiles)
    {
        ShaderDebugMessage("Attempting to parse %s\n", kPath.c_str());
        // Both -1 (unreadable) and a positive error count skip the file, while the rest of the
        // folder is still compiled.
        if (NSFParseFile(kPath.c_str()) != 0)
        {
            ShaderDebugMessage("Failed to parse %s\n", kPath.c_str());
            continue;
        }
        const std::string kFolder = FolderOf(kPath);
        for (const std::unique_ptr<NSFShaderHolder>& pkHolder : NSFGetParsedShaders())
        {
            NSBShaderPtr spShader = pkHolder->GetShader();
            ShaderDebugMessage("Parsed Shader %s\n", spShader->GetName().c_str());
            ShaderDebugMessage("Storing binary version of shader %s\n",
                               spShader->GetName().c_str());
            if (spShader->Save(kFolder + spShader->GetName() + ".NSB"))
                ++uiWritten;
        }
        NSFReleaseParsedShaders();
    }
    // A failed file skips the release inside the loop, so this one drops its shaders when it was
    // the last.
    NSFReleaseParsedShaders();
    NSFFreeScanner();
    return uiWritten;
}

int32_t NSFParserLibRunParserCallback(const char*, NiRenderer*, const char* pcFolder, bool bRecurse)
{
    return static_cast<int32_t>(NSFParserLibRunParser(pcFolder, bRecurse));
}
