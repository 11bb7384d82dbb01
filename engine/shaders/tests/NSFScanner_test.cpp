// The text-shader scanner: tokens and their values for each kind of text, keywords in any
// letter case, the line counter, comments and the end of the input.
#include "engine/shaders/NSFParseContext.h"
#include "engine/shaders/NSFParser.h"

#include "NSFGrammar.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// One token as text: its code and value ("N_INT 12", "N_STRING abc", "K 310").
std::string Describe(int iCode, uint32_t uiValue, float fValue, const char* pcText)
{
    // Sixty-four bytes are enough for the numeric forms only. The three text tokens return a
    // std::string without using this buffer, so a token of any length is shown whole.
    char acBuffer[64];
    switch (iCode)
    {
    case N_INT:
        // The value arrives as unsigned bits and the cast brings the sign back: 0xFFFFFFFB prints
        // as "N_INT -5".
        std::snprintf(acBuffer, sizeof(acBuffer), "N_INT %d", int32_t(uiValue));
        break;
    case N_HEX:
        std::snprintf(acBuffer, sizeof(acBuffer), "N_HEX 0x%X", uiValue);
        break;
    case N_VERSION:
        std::snprintf(acBuffer, sizeof(acBuffer), "N_VERSION 0x%08X", uiValue);
        break;
    case N_BOOL:
        // Only the low byte counts here, so whatever the other three bytes of the value hold
        // cannot change the text.
        std::snprintf(acBuffer, sizeof(acBuffer), "N_BOOL %u", uiValue & 0xFF);
        break;
    case N_FLOAT:
        std::snprintf(acBuffer, sizeof(acBuffer), "N_FLOAT %g", double(fValue));
        break;
    case N_STRING:
        return std::string("N_STRING ") + pcText;
    case PATH:
        return std::string("PATH ") + pcText;
    case N_QUOTE:
        return std::string("N_QUOTE ") + pcText;
    default:
        std::snprintf(acBuffer, sizeof(acBuffer), "K %d", iCode);
        break;
    }
    return acBuffer;
}

// Gives the expected text for a token without a value, by way of the default branch of Describe.
// It does not suit the value codes: K(N_INT) would give "N_INT 0".
std::string K(int iCode)
{
    return Describe(iCode, 0, 0.0f, "");
}

struct Scanned
{
    std::vector<std::string> m_kTokens;
    int m_iLine = 0;
    std::string m_kOutput;
};

// Scans the text to its end as one file; what was written on the standard output is caught.
Scanned Scan(const std::string& kText)
{
    NSFParseContext& kContext = NSFParseContext::Get();
    kContext.BeginFile();
    kContext.m_pkInput = std::make_unique<NSFParseContext::InputFile>();
    kContext.m_pkInput->m_kText = kText;
    kContext.m_iErrorCount = -1;
    NSFRestartScanner();
    // The capture spans the whole token loop, so characters the scanner echoes land in m_kOutput.
    // Keep early returns out of this stretch: GoogleTest allows one stdout capture at a time, and
    // one left open would break the next Scan.
    testing::internal::CaptureStdout();
    Scanned kResult;
    // Code 0 marks the end of the input. The limit of 64 tokens turns a scanner that never ends
    // into a failed comparison instead of a hang, but it would also cut short a case that expects
    // more tokens than that.
    for (int iCode = NSFNextToken(); iCode != 0 && kResult.m_kTokens.size() < 64;
         iCode = NSFNextToken())
    {
        // The text member is read only for the three codes that carry text, and Describe copies it
        // at once, before the next token is asked for.
        const bool bText = iCode == N_STRING || iCode == PATH || iCode == N_QUOTE;
        kResult.m_kTokens.push_back(Describe(iCode, nsflval.u, nsflval.f, bText ? nsflval.s : ""));
    }
    kResult.m_kOutput = testing::internal::GetCapturedStdout();
    kResult.m_iLine = kContext.m_iLine;
    kContext.EndFile();
    NSFFreeScanner();
    return kResult;
}

// One row of the table: the input, the tokens expected in order, the line counter at the end and
// the text echoed to the standard output. The input is a C string, so a row cannot contain a zero
// byte.
struct Case
{
    const char* m_pcText;
    std::vector<std::string> m_kTokens;
    int m_iLine;
    const char* m_pcOutput;
};
} // namespace

TEST(NSFScanner, TokensValuesAndLines)
{
    // Some results need working out. 0x123456789 keeps its low 32 bits, 0x23456789. v2.0 becomes
    // 0xFFFE0200, with the major number in the second-lowest byte and the minor in the lowest.
    // Characters that fit no token, such as the dot of ".5", are echoed and scanning goes on. A
    // newline inside quotes leaves the counter at 1, while a line comment closed by the end of the
    // input still adds a line, so "a // note\nb // last" ends at 3.
    const std::vector<Case> kCases = {
        {"nsfshader NSFShader NSFSHADER", {K(NSFSHADER), K(NSFSHADER), K(NSFSHADER)}, 1, ""},
        {"pass Passes PASS", {K(PASS), "N_STRING Passes", K(PASS)}, 1, ""},
        {"12 -5 +7", {"N_INT 12", "N_INT -5", "N_INT 7"}, 1, ""},
        {"12a 1e5", {"N_STRING 12a", "N_STRING 1e5"}, 1, ""},
        {"1.5 1.5e3 5. -2.5E-1",
         {"N_FLOAT 1.5", "N_FLOAT 1500", "N_FLOAT 5", "N_FLOAT -0.25"},
         1,
         ""},
        {"1.5a water.vsh shaders/dx9/water.psh 1.5e",
         {"PATH 1.5a", "PATH water.vsh", "PATH shaders/dx9/water.psh", "PATH 1.5e"},
         1,
         ""},
        {"0x1F 0X1f 0x 0x123456789",
         {"N_HEX 0x1F", "N_HEX 0x1F", "N_STRING 0x", "N_HEX 0x23456789"},
         1,
         ""},
        {"v2.0 V1.1 v2 vs2.0",
         {"N_VERSION 0xFFFE0200", "N_VERSION 0xFFFE0101", "N_STRING v2", "PATH vs2.0"},
         1,
         ""},
        {"true False TRUE", {"N_BOOL 1", "N_BOOL 0", "N_BOOL 1"}, 1, ""},
        {"-a a-b", {K(MINUS), "N_STRING a", "N_STRING a", K(MINUS), "N_STRING b"}, 1, ""},
        {"{}()[]<>|=,_*/+-",
         {K(L_ACCOLADE), K(R_ACCOLADE), K(L_PARENTHESE), K(R_PARENTHESE), K(L_BRACKET),
          K(R_BRACKET), K(L_ANGLEBRACKET), K(R_ANGLEBRACKET), K(OR), K(ASSIGN), K(COMMA),
          K(UNDERSCORE), K(ASTERIK), K(FORWARDSLASH), K(PLUS), K(MINUS)},
         1,
         ""},
        {".5", {"N_INT 5"}, 1, "."},
        {"a\\b", {"N_STRING a", "N_STRING b"}, 1, "\\"},
        {"\"two\nlines\" x", {"N_QUOTE two\nlines", "N_STRING x"}, 1, ""},
        {"\"open x", {"N_STRING open", "N_STRING x"}, 1, "\""},
        {"a\r\nb\n\nc", {"N_STRING a", "N_STRING b", "N_STRING c"}, 4, ""},
        {"a // note\nb // last", {"N_STRING a", "N_STRING b"}, 3, ""},
        {"a /* one\ntwo\n*/ b", {"N_STRING a", "N_STRING b"}, 3, ""},
        {"a \xFF b", {"N_STRING a"}, 1, ""},
        // Spellings that share one token.
        {"PDP_DIFFUSE PDT_SHORT2N Global_Attributes TEXF_MAX CM_Defined Vs_ConstantMap",
         {K(PDP_COLOR), K(PDT_NORMSHORT2), K(GLOBALATTRIBUTES), K(DTEXF_MAX), K(CMDEFINED),
          K(VSCONSTANTMAP)},
         1,
         ""},
        {"TOP_BLENDFACTORAAPHA TOP_BLENDFACTORALPHA TEXF_QUASSIANQUAD TT_WORLDPARALLEL",
         {K(TOP_BLENDFACTORALPHA), "N_STRING TOP_BLENDFACTORALPHA", K(TEXF_GAUSSIANQUAD),
          K(TT_WORLD_PARALLEL)},
         1,
         ""},
        {"TSS_TextureTransformMatrix tss_textransflags TCI_CameraSpaceReflectionVector",
         {K(TSS_TEXTRANSMATRIX), K(TSS_TEXTURETRANSFORMFLAGS), K(TCI_CAMERASPACEREFLECT)},
         1,
         ""},
    };
    // The checks are EXPECT, so one bad row does not hide the rest, and each failure prints its
    // input to identify the row.
    for (const Case& kCase : kCases)
    {
        const Scanned kResult = Scan(kCase.m_pcText);
        EXPECT_EQ(kResult.m_kTokens, kCase.m_kTokens) << kCase.m_pcText;
        EXPECT_EQ(kResult.m_iLine, kCase.m_iLine) << kCase.m_pcText;
        EXPECT_EQ(kResult.m_kOutput, kCase.m_pcOutput) << kCase.m_pcText;
    }
}

TEST(NSFScanner, ByteFFEndsTheInputMidFile)
{
    const std::string kText("one \xFF two", 9);
    const Scanned kResult = Scan(kText);
    EXPECT_EQ(kResult.m_kTokens, std::vector<std::string>{"N_STRING one"});
}

TEST(NSFScanner, UnterminatedBlockCommentFailsTheFileNotTheProcess)
{
    // The open comment swallows the "b" on the second line, so "a" is the only token left.
    const Scanned kResult = Scan("a /* never closed\n b");
    EXPECT_EQ(kResult.m_kTokens, std::vector<std::string>{"N_STRING a"});
    // Searches for the message instead of comparing the whole output, so other echoed text would
    // not matter.
    EXPECT_NE(kResult.m_kOutput.find("err: EOF in comment!\n"), std::string::npos);
    // The next text scans from a clean state.
    EXPECT_EQ(Scan("b").m_kTokens, std::vector<std::string>{"N_STRING b"});
}

TEST(NSFScanner, LongTokensAreKeptWhole)
{
    const std::string kName(50000, 'x');
    const std::string kQuote(20000, 'q');
    // The text is 70003 characters: the name, a space and the quote with its two marks.
    const Scanned kResult = Scan(kName + " \"" + kQuote + "\"");
    // This has to be an ASSERT, because the lines below index both tokens.
    ASSERT_EQ(kResult.m_kTokens.size(), 2u);
    EXPECT_EQ(kResult.m_kTokens[0], "N_STRING " + kName);
    EXPECT_EQ(kResult.m_kTokens[1], "N_QUOTE " + kQuote);
}
