#pragma once
// The data-file integrity check: the SHA-1 digests of a fixed list of data files, joined as
// text in list order, must equal a digest text stored in the program.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell
{
// SHA-1 (FIPS 180-1) of a byte stream, with the text reports of the digest.
class Sha1Digest
{
public:
    enum ReportType
    {
        REPORT_HEX = 0,    // "%02X", then " %02X" for each further byte
        REPORT_DIGIT = 1,  // "%u", then " %u"
    };

    Sha1Digest();
    ~Sha1Digest();
    Sha1Digest(const Sha1Digest&) = delete;
    Sha1Digest& operator=(const Sha1Digest&) = delete;

    void Reset();
    void Update(const uint8_t* data, size_t size);
    void Final();
    const uint8_t* GetDigest() const { return m_digest; }
    // "Error: Unknown report type!" for any other type.
    std::string Report(int type) const;

private:
    struct Context;
    Context* m_context;
    uint8_t m_digest[20] = {};
};

// The expected text: the hexadecimal reports of the shipped data files, joined in list order.
// It belongs to the shipped data files and is fixed when they are built.
extern const char* const kExpectedDataFileDigests;

// The process-wide result, true at program start; the application's constructor stores the
// check's result in it.
bool& IntegrityResult();

// The digest report of one file; false when it does not open for binary reading.
bool HashFileToHex(std::string_view path, std::string& report);
// Builds the file list (from the definition key hkfiles, or from the "file=" lines of the
// definition file), hashes every file and compares the joined reports with the expected text.
bool VerifyDataFiles(bool fromDefinitionKeys);
// The same against another expected text (the data tree's builders and tests).
bool VerifyDataFiles(bool fromDefinitionKeys, std::string_view expected);
// The file list alone; false when it cannot be built.
bool BuildDataFileList(bool fromDefinitionKeys, std::vector<std::string>& files);
} // namespace shell
