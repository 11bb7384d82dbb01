#include "game/shell/IntegrityCheck.h"

#include "game/data/IniDocument.h"
#include "game/shell/DefinitionFiles.h"

#include "platform/win32/Paths.h"

#include <nettle/sha1.h>

#include <cstdio>
#include <vector>

namespace shell
{
// The digests of the sample data tree's five checked files, made by tools/data-digests.
const char* const kExpectedDataFileDigests =
#include "game/shell/DataFileDigests.inc"
    ;

struct Sha1Digest::Context
{
    sha1_ctx ctx;
};

Sha1Digest::Sha1Digest() : m_context(new Context) { Reset(); }
Sha1Digest::~Sha1Digest() { delete m_context; }

void Sha1Digest::Reset() { sha1_init(&m_context->ctx); }
void Sha1Digest::Update(const uint8_t* data, size_t size)
{
    sha1_update(&m_context->ctx, size, data);
}
void Sha1Digest::Final() { sha1_digest(&m_context->ctx, SHA1_DIGEST_SIZE, m_digest); }

std::string Sha1Digest::Report(int type) const
{
    if (type != REPORT_HEX && type != REPORT_DIGIT)
        return "Error: Unknown report type!";
    std::string out;
    char buffer[8];
    for (size_t i = 0; i < sizeof(m_digest); ++i)
    {
        if (type == REPORT_HEX)
            std::snprintf(buffer, sizeof buffer, i ? " %02X" : "%02X", m_digest[i]);
        else
            std::snprintf(buffer, sizeof buffer, i ? " %u" : "%u", unsigned(m_digest[i]));
        out += buffer;
    }
    return out;
}

bool& IntegrityResult()
{
    static bool result = true;
    return result;
}

bool HashFileToHex(std::string_view path, std::string& report)
{
    Sha1Digest digest;
    FILE* file = platform::OpenFile(path, "rb");
    if (!file)
        return false;
    // Read in pieces of 8000 bytes until the end (the length the file really has).
    std::vector<uint8_t> piece(8000);
    size_t got;
    while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0)
        digest.Update(piece.data(), got);
    std::fclose(file);
    digest.Final();
    report = digest.Report(Sha1Digest::REPORT_HEX);
    return true;
}

bool BuildDataFileList(bool fromDefinitionKeys, std::vector<std::string>& files)
{
    files.clear();
    if (fromDefinitionKeys)
    {
        const IniDocument* document = GetDefinitionDocument();
        if (!document)
            return false;
        const std::vector<std::string>* values = document->GetModel().noSection.Find("hkfiles");
        if (!values || values->empty())
            return false;
        files = *values;
        return true;
    }
    FILE* file = platform::OpenFile(GetDefinitionValues().definitionFilePath, "rb");
    if (!file)
        return false;
    std::string line;
    auto takeLine = [&] {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t at = line.find("file=");
        if (at != std::string::npos)
            files.push_back(line.substr(at + 5));
        line.clear();
    };
    int c;
    while ((c = std::fgetc(file)) != EOF)
    {
        if (c == '\n')
            takeLine();
        else
            line.push_back(static_cast<char>(c));
    }
    takeLine();
    std::fclose(file);
    return true;
}

bool VerifyDataFiles(bool fromDefinitionKeys)
{
    return VerifyDataFiles(fromDefinitionKeys, kExpectedDataFileDigests);
}

bool VerifyDataFiles(bool fromDefinitionKeys, std::string_view expected)
{
    std::vector<std::string> files;
    if (!BuildDataFileList(fromDefinitionKeys, files))
        return false;
    const std::string comparison = "hk=" + std::string(expected);
    std::string joined;
    for (const std::string& name : files)
    {
        std::string report;
        if (!HashFileToHex(name, report))
            return false;
        joined += report;
    }
    if (joined.empty())
        return false;
    return "hk=" + joined == comparison;
}
} // namespace shell
