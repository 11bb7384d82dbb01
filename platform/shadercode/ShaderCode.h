#pragma once
// Reading shader code as tokens: the version token, the code's length and its comment blocks.
// Every call takes the bytes there are and reads nothing beyond them.
#include <cstddef>
#include <cstdint>

namespace platform::shadercode
{
constexpr uint32_t kEndToken = 0x0000FFFFu;
constexpr uint32_t kCommentOpcode = 0xFFFEu;
constexpr uint32_t kMaxCommentWords = 0x7FFFu;

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// The constant-table comment and our compiled-program comment.
constexpr uint32_t kConstantTableTag = FourCC('C', 'T', 'A', 'B');
constexpr uint32_t kProgramTag = FourCC('T', 'B', 'G', 'L');

// True for a vertex (0xFFFE....) or pixel (0xFFFF....) version token of models 1 to 3.
bool IsVersionToken(uint32_t token);
inline bool IsPixelVersion(uint32_t token) { return (token >> 16) == 0xFFFFu; }
inline uint32_t MajorVersion(uint32_t token) { return (token >> 8) & 0xFFu; }
inline uint32_t MinorVersion(uint32_t token) { return token & 0xFFu; }

// The version token of code of sizeInBytes bytes; 0 when there is none.
uint32_t ReadVersion(const uint32_t* code, size_t sizeInBytes);

// The length in bytes of the code up to and including its end token, walking the instructions
// and comments; 0 when the code is damaged or has no end token within sizeInBytes.
size_t MeasureCode(const uint32_t* code, size_t sizeInBytes);

// The words of the first comment block whose first word is tag (the tag left out); false when
// the code has none. data then points into code.
bool FindComment(const uint32_t* code, size_t sizeInBytes, uint32_t tag, const uint32_t** data,
                 size_t* words);
} // namespace platform::shadercode
