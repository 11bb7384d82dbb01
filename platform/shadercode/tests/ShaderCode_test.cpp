// Shader code without a device: the token walk over every kind of token, the compiled-program
// block read back and refused when damaged, and translation of hostile code refused cleanly.
#include "platform/shadercode/ShaderCode.h"
#include "platform/shadercode/ShaderProgram.h"
#include "platform/shadercode/ShaderTranslator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace platform::shadercode;

namespace
{
// vs_1_1: dcl_position v0; def c4, 1, 2, 3, 4; m4x4 oPos, v0, c0 (no lengths in model 1).
const std::vector<uint32_t> kModel1 = {0xFFFE0101u, 0x0000001Fu, 0x80000000u, 0x900F0000u,
                                       0x00000051u, 0xA00F0004u, 0x3F800000u, 0x40000000u,
                                       0x40400000u, 0x40800000u, 0x00000014u, 0xC00F0000u,
                                       0x90E40000u, 0xA0E40000u, 0x0000FFFFu};
// ps_2_0 with a comment of two words ("CTAB" and one more), then mov oC0, c0.
const std::vector<uint32_t> kModel2 = {0xFFFF0200u, 0x0002FFFEu, kConstantTableTag, 7u,
                                       0x02000001u, 0x800F0800u, 0xA0E40000u, 0x0000FFFFu};

// A file that cannot be opened gives an empty vector, not an error, so callers have to check for
// that. A size that is no multiple of four is padded with zero bytes.
std::vector<uint32_t> ReadFixture(const std::string& name)
{
    std::ifstream file(std::string(TAMBER_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}
} // namespace

// Each row gives a byte count apart from the code, so the walk can be tried with less or more data
// than the tokens need. The expected value is the size up to and including the end token, or 0
// when the walk cannot reach one within the data.
TEST(ShaderCode, WalkMeasuresEveryKindOfTokenAndStopsAtTheData)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> code;
        size_t bytes;
        size_t expected;
    };
    std::vector<uint32_t> noEnd = kModel2;
    noEnd.pop_back();
    std::vector<uint32_t> longComment = kModel2;
    // The length of a comment sits above the low 16 bits of its token. Only six words follow here,
    // so the stated length leads past the data.
    longComment[1] = 0x0100FFFEu; // 256 words
    std::vector<uint32_t> longInstruction = kModel2;
    // From model 2 on, bits 24 to 27 hold an instruction's length: 0xF claims 15 words where three
    // are left.
    longInstruction[4] = 0x0F000001u; // fifteen parameter words
    // Model 1 instructions carry no length, and the four literals of a definition lack the high
    // bit that marks parameter tokens, so the first row covers a walk that can go by neither. The
    // row with trailing bytes passes 35 and expects 32. The cut at 20 bytes keeps five words and
    // ends right after the definition's opcode, before its operands.
    const Case cases[] = {
        {"model 1 with a definition", kModel1, kModel1.size() * 4, kModel1.size() * 4},
        {"model 2 with a comment", kModel2, kModel2.size() * 4, kModel2.size() * 4},
        {"trailing bytes after the end", kModel2, kModel2.size() * 4 + 3, kModel2.size() * 4},
        {"no end token", noEnd, noEnd.size() * 4, 0},
        {"comment past the end", longComment, longComment.size() * 4, 0},
        {"instruction past the end", longInstruction, longInstruction.size() * 4, 0},
        {"cut in the middle", kModel1, 20, 0},
        {"nothing", kModel1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MeasureCode(c.code.data(), c.bytes), c.expected);
    }
    const uint32_t* data = nullptr;
    size_t words = 0;
    ASSERT_TRUE(FindComment(kModel2.data(), kModel2.size() * 4, kConstantTableTag, &data, &words));
    // The comment is two words long, but the tag is not counted and data points past it, at the 7.
    EXPECT_EQ(words, 1u);
    EXPECT_EQ(data[0], 7u);
    EXPECT_FALSE(FindComment(kModel2.data(), kModel2.size() * 4, kProgramTag, &data, &words));
    // The tag is present here, yet a comment that runs past the data must not be handed out.
    EXPECT_FALSE(FindComment(longComment.data(), longComment.size() * 4, kConstantTableTag, &data,
                             &words));
    // Three bytes do not hold a version token, which reads as 0; four are just enough.
    EXPECT_EQ(ReadVersion(kModel1.data(), 3), 0u);
    EXPECT_EQ(ReadVersion(kModel1.data(), 4), 0xFFFE0101u);
}

// Sends a program through EncodeProgram and DecodeProgram, then damages the encoded words in
// several ways. Fields are given values other than their defaults, so that one lost on the way
// shows up as a difference.
TEST(ShaderCode, ProgramBlockReadsBackAndDamageIsRefused)
{
    ShaderProgram p;
    p.version = 0xFFFE0200u;
    p.glsl = "void main() {}\n";
    p.attributes = {{0, 0, "tb_a_0_0"}, {5, 3, "tb_a_5_3"}};
    // Describes an array of two row-major matrices with four registers each, which makes the count
    // 8 and covers registers 8 to 15.
    ShaderUniform u;
    u.shape = ShaderUniform::Shape::Value;
    u.rows = 4;
    u.columns = 3;
    u.rowMajor = true;
    u.elements = 2;
    u.reg = 8;
    u.count = 8;
    u.name = "tb_c.Bones";
    p.uniforms = {u};
    p.samplers = {{3, 1, "tb_s3"}};
    p.slotCount[2] = 5;
    std::vector<uint32_t> words;
    ASSERT_TRUE(EncodeProgram(p, words));
    ASSERT_EQ(words[0], kProgramTag);

    ShaderProgram back;
    std::string error;
    // EncodeProgram writes the tag first, while DecodeProgram starts after it, hence the offset of
    // one word.
    ASSERT_TRUE(DecodeProgram(words.data() + 1, words.size() - 1, back, error)) << error;
    EXPECT_EQ(back.glsl, p.glsl);
    ASSERT_EQ(back.attributes.size(), 2u);
    EXPECT_EQ(back.attributes[1].index, 3u);
    ASSERT_EQ(back.uniforms.size(), 1u);
    EXPECT_EQ(back.uniforms[0].name, "tb_c.Bones");
    EXPECT_TRUE(back.uniforms[0].rowMajor);
    EXPECT_EQ(back.uniforms[0].columns, 3u);
    ASSERT_EQ(back.samplers.size(), 1u);
    EXPECT_EQ(back.samplers[0].index, 3u);
    EXPECT_EQ(back.slotCount[2], 5u);

    // Every cut of the block is refused, never read past.
    for (size_t n = 0; n + 1 < words.size() - 1; ++n)
    {
        // Each cut gets a vector of its own length, so a read past its end leaves the allocation,
        // where a memory checker can notice it, instead of landing in the words that were cut off.
        std::vector<uint32_t> cut(words.begin() + 1, words.begin() + 1 + long(n));
        EXPECT_FALSE(DecodeProgram(cut.data(), cut.size(), back, error)) << n;
    }
    // A huge count or a shape out of range is refused.
    std::vector<uint32_t> hostile(words.begin() + 1, words.end());
    // The index depends on the layout of the block and has to follow any change to the fields
    // written before the attributes.
    hostile[5] = 0x7FFFFFFFu; // attribute count
    EXPECT_FALSE(DecodeProgram(hostile.data(), hostile.size(), back, error));
    // Starts again from the intact words, so that the format number is the only damage in this
    // attempt.
    hostile.assign(words.begin() + 1, words.end());
    hostile[0] = 9; // format
    EXPECT_FALSE(DecodeProgram(hostile.data(), hostile.size(), back, error));
}

// A refusal has to come with a message, whether a check in TranslateCode, the parser or the end of
// the isolated child caused it.
TEST(ShaderCode, TranslationRefusesHostileCodeWithAReason)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> code;
        bool pixel;
    };
    std::vector<uint32_t> wrongVersion = kModel2;
    // The upper half stays that of a pixel shader and the row asks for one, so the kind check is
    // not what refuses it.
    wrongVersion[0] = 0xFFFF0400u;
    const Case cases[] = {
        // A loop on a counter register other than the first stopped the translator.
        {"loop on a bad counter register", ReadFixture("loop_counter_register.bin"), false},
        {"unsupported model", wrongVersion, true},
        {"pixel code for a vertex shader", kModel2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fixture that was not found would be refused as well, for want of a version token, and
        // the row would pass without testing its code.
        ASSERT_FALSE(c.code.empty());
        ShaderProgram program;
        std::string error;
        EXPECT_FALSE(TranslateCode(c.code.data(), c.code.size() * 4, c.pixel, program, error));
        EXPECT_FALSE(error.empty());
    }

    // Good code translates: a vertex program ends in the device's conventions.
    ShaderProgram program;
    std::string error;
    // This code carries no program block, so it takes the whole path through the isolated child
    // and back.
    ASSERT_TRUE(TranslateCode(kModel1.data(), kModel1.size() * 4, false, program, error)) << error;
    // With the semicolon, the search finds the call in the added main and not the renamed
    // definition.
    EXPECT_NE(program.glsl.find("tb_main();"), std::string::npos);
    EXPECT_NE(program.glsl.find(kViewportUniform), std::string::npos);
    ASSERT_EQ(program.attributes.size(), 1u);
    // The only declaration in this code is the position on v0, and position is usage 0.
    EXPECT_EQ(program.attributes[0].usage, 0u);
}
