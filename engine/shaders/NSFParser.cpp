/*
 * Parses one shader text at a time and keeps what it built in the context that
 * NSFParseContext::Get() returns. A file is first read whole into memory, so files and in-memory
 * texts take the same path through ParseInput, which resets the scanner, installs the input, runs
 * the parser and turns the error count into the result. Because the context is shared, a second
 * parse replaces the shaders of the first, and callers must use or store them before that.
 */
#include "engine/shaders/NSFParser.h"

#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NSFParseContext.h"
#include "engine/shaders/NSFShaderHolder.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Paths.h"

#include <cstdio>
#include <string>

namespace
{
// Reads the whole file; false when it cannot be opened or read.
bool ReadWholeFile(const char* pcPath, std::string& rkText)
{
    FILE* pkFile = platform::OpenFile(pcPath, "rb");
    if (!pkFile)
        return false;
    rkText.clear();
    char acBuffer[65536];
    size_t uiRead = 0;
    // fread returns 0 at the end of the file and also on a read error, so ferror has to tell the
    // two apart, and it must be asked before the file is closed.
    while ((uiRead = std::fread(acBuffer, 1, sizeof(acBuffer), pkFile)) > 0)
        rkText.append(acBuffer, uiRead);
    const bool bGood = std::ferror(pkFile) == 0;
    std::fclose(pkFile);
    return bGood;
}

int ParseInput(std::unique_ptr<NSFParseContext::InputFile> pkInput)
{
    NSFParseContext& kContext = NSFParseContext::Get();
    NSFRestartScanner();
    kContext.BeginFile();
    kContext.m_pkInput = std::move(pkInput);
    // The count starts at -1 and NSFReportError adds one per error, so -1 means none. Three errors
    // leave 2 here, which is reported and returned as 3.
    kContext.m_iErrorCount = -1;
    NSFParse();
    int iErrors = 0;
    if (kContext.m_iErrorCount != -1)
    {
        iErrors = kContext.m_iErrorCount + 1;
        std::printf("*FAILURE! %d errors found.\n", iErrors);
        ShaderFactory::ReportError(1, 0, "* PARSE ERROR: %s\n    FAILED - %d errors found\n",
                                   kContext.GetFileName(), iErrors);
    }
    kContext.EndFile();
    return iErrors;
}
} // namespace

int NSFParseFile(const char* pcPath)
{
    NSFParseContext& kContext = NSFParseContext::Get();
    kContext.m_iLine = 1;
    if (!pcPath)
        return -1;
    // A null path returns before this point and leaves the earlier shaders in place; a file that
    // cannot be read has already lost them.
    NSFReleaseParsedShaders();
    auto pkInput = std::make_unique<NSFParseContext::InputFile>();
    if (!ReadWholeFile(pcPath, pkInput->m_kText))
        return -1;
    pkInput->m_kPath = pcPath;
    return ParseInput(std::move(pkInput));
}

int NSFParseText(const char* pcFileName, const char* pcText, size_t uiLength)
{
    NSFReleaseParsedShaders();
    auto pkInput = std::make_unique<NSFParseContext::InputFile>();
    pkInput->m_kPath = pcFileName ? pcFileName : "";
    if (pcText)
        pkInput->m_kText.assign(pcText, uiLength);
    return ParseInput(std::move(pkInput));
}

const std::vector<std::unique_ptr<NSFShaderHolder>>& NSFGetParsedShaders()
{
    return NSFParseContext::Get().m_kShaders;
}

void NSFReleaseParsedShaders()
{
    NSFParseContext& kContext = NSFParseContext::Get();
    // These pointers are cleared together with the list, so that the context does not go on naming
    // a block whose holder is gone.
    kContext.m_pkHolder = nullptr;
    kContext.m_pkShader = nullptr;
    kContext.m_kShaders.clear();
}

void NSFReportError(const char* pcMessage)
{
    NSFParseContext& kContext = NSFParseContext::Get();
    ++kContext.m_iErrorCount;
    const std::string kLine = "* ERROR: Invalid identifier '" + kContext.m_kTokenText +
                              "' at line " + std::to_string(kContext.m_iLine) + " (" + pcMessage +
                              ")\n";
    std::fputs(kLine.c_str(), stdout);
    platform::OutputDebugString(kLine);
    ShaderFactory::ReportError(1, 0, "* ERROR: %s\nInvalid identifier '%s' at line %d (%s)\n",
                               kContext.GetFileName(), kContext.m_kTokenText.c_str(),
                               kContext.m_iLine, pcMessage);
}
