/*
 * Steps through tokenised shader code without decoding operands: one walker checks the version
 * token, then moves from token to token by length until it meets the end token. Measuring and
 * comment lookup are that same walk with different visitors, one letting it run on and one
 * stopping it at a match. Sizes in bytes are cut down to whole words first.
 */
#include "platform/shadercode/ShaderCode.h"

namespace platform::shadercode
{
namespace
{
constexpr uint32_t kOpDef = 0x51, kOpDefI = 0x30, kOpDefB = 0x2F;

// Walks the tokens after the version; calls visit(commentWords, count) for every comment.
// Returns the number of words up to and including the end token, 0 when damaged.
template <class Visit> size_t Walk(const uint32_t* code, size_t words, Visit&& visit)
{
    if (words == 0 || !IsVersionToken(code[0]))
        return 0;
    const uint32_t major = MajorVersion(code[0]);
    size_t i = 1;
    while (i < words)
    {
        const uint32_t token = code[i];
        if (token == kEndToken)
            return i + 1;
        const uint32_t opcode = token & 0xFFFFu;
        if (opcode == kCommentOpcode)
        {
            // Bits 16 to 30 hold the length in words: 0x0003FFFE is followed by 3 words, so the
            // next token is 4 words on.
            const size_t length = (token >> 16) & kMaxCommentWords;
            if (length > words - i - 1)
                return 0;
            if (!visit(code + i + 1, length))
                return i + 1 + length;
            i += 1 + length;
            continue;
        }
        if (major >= 2)
        {
            // A step beyond the last word ends the loop, which then gives 0.
            i += 1 + ((token >> 24) & 0x0Fu);
            continue;
        }
        // Model 1 leaves the length out: definitions have fixed sizes, every other parameter
        // token has its top bit set.
        if (opcode == kOpDef || opcode == kOpDefI)
            i += 6;
        else if (opcode == kOpDefB)
            i += 3;
        else
        {
            // Stops at the first word with a clear top bit, which starts the next instruction,
            // comment or end token.
            ++i;
            while (i < words && (code[i] & 0x80000000u))
                ++i;
        }
    }
    return 0;
}
} // namespace

bool IsVersionToken(uint32_t token)
{
    const uint32_t kind = token >> 16;
    const uint32_t major = MajorVersion(token);
    return (kind == 0xFFFEu || kind == 0xFFFFu) && major >= 1 && major <= 3;
}

uint32_t ReadVersion(const uint32_t* code, size_t sizeInBytes)
{
    if (!code || sizeInBytes < 4 || !IsVersionToken(code[0]))
        return 0;
    return code[0];
}

size_t MeasureCode(const uint32_t* code, size_t sizeInBytes)
{
    if (!code)
        return 0;
    return Walk(code, sizeInBytes / 4, [](const uint32_t*, size_t) { return true; }) * 4;
}

bool FindComment(const uint32_t* code, size_t sizeInBytes, uint32_t tag, const uint32_t** data,
                 size_t* words)
{
    bool found = false;
    if (!code)
        return false;
    Walk(code, sizeInBytes / 4,
         [&](const uint32_t* comment, size_t length)
         {
             if (length >= 1 && comment[0] == tag)
             {
                 *data = comment + 1;
                 *words = length - 1;
                 // Walk also returns nonzero when nothing matched, so the match needs its own
                 // flag.
                 found = true;
                 return false;
             }
             return true;
         });
    return found;
}
} // namespace platform::shadercode
