#pragma once
// Small helpers shared by the renderer's shader classes and the shader libraries: owned texts,
// path pieces, text conversion and bounded copies, the shader debug trace, and the primitive
// readers and writers of the binary shader files.
//
// Byte layout of the stream primitives: every 4-byte value is stored least significant byte
// first, without padding; a text is a u32 character count followed by the characters (no
// terminator); a block is a u32 byte count followed by the bytes. A primitive succeeds only when
// every transfer moved exactly the bytes asked for; it stops at the first short one and leaves
// the stream wherever that left it. A count read from a stream is checked against the bytes the
// stream still holds before anything is allocated or read for it.
#include <cstdint>

class BinaryStream;

// Texts and paths ------------------------------------------------------------------------------

// *ppcOwned is a text of new[]. A null or empty new text frees it and stores null; otherwise
// the buffer is reused when the new text is shorter than the old one, else replaced by one of
// the new length plus one. The text is copied with its terminator.
void SetOwnedString(char** ppcOwned, const char* pcNew);

// Splits a path into drive (at least 3 bytes), directory, file name and extension (at least 256
// bytes each; longer pieces are cut). The directory keeps its trailing separator, the extension
// its dot. Always true.
bool SplitPath(const char* pcPath, char* pcDrive, char* pcDir, char* pcFileName, char* pcExt);
// Drive and directory joined; false when they and a terminator do not fit.
bool GetPathDirectory(const char* pcPath, char* pcBuffer, uint32_t uiBufferLength);
// The file name without extension; false when it and a terminator do not fit.
bool GetPathFileName(const char* pcPath, char* pcBuffer, uint32_t uiBufferLength);
// The extension with its dot, copied strncpy-style into uiLength bytes (zero-filled behind the
// text, no terminator when it fills them). Always true.
bool GetPathExtension(const char* pcPath, char* pcBuffer, uint32_t uiLength);

// Windows-1252 text to UTF-16 (and back) into a buffer of uiLength elements, the terminator
// included. False for a null buffer or text, a zero length, or a text that does not fit; the
// last element of the buffer always receives a terminator.
bool ConvertToWide(char16_t* pwBuffer, const char* pcText, uint32_t uiLength);
bool ConvertToNarrow(char* pcBuffer, const char16_t* pwText, uint32_t uiLength);

// strncpy of uiLength bytes with a terminator in the last byte; false for null pointers or a
// zero length.
bool CopyBounded(char* pcDest, const char* pcSource, uint32_t uiLength);

// "VS 6.0" (1200), "VS 7.0" (1300), "VS 7.1" (1310), else "Unknown version".
const char* CompilerVersionName(uint32_t uiVersion);

// Trace ----------------------------------------------------------------------------------------

// The shader code's progress and warning texts: formatted while the trace flag is set (it is at
// start) and then dropped.
void ShaderDebugMessage(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
bool GetDebugTraceFlag();
void SetDebugTraceFlag(bool bTrace);

// Stream primitives ----------------------------------------------------------------------------

// Writes the count (0 for a null text) and the characters.
bool StreamWriteString(BinaryStream& kStream, const char* pcText);
bool StreamWriteUInt32(BinaryStream& kStream, uint32_t uiValue);
bool StreamWriteUInt32Array(BinaryStream& kStream, const uint32_t* puiValues, uint32_t uiCount);
// The same for 4-byte floats.
bool StreamWriteUInt32(BinaryStream& kStream, float fValue);
bool StreamWriteUInt32Array(BinaryStream& kStream, const float* pfValues, uint32_t uiCount);
bool StreamWriteSizedBlock(BinaryStream& kStream, const void* pvData, uint32_t uiSize);

// A stored count of 0 keeps *ppcOwned as it was; otherwise the old text is freed and a new one
// of new[] (terminated) takes its place.
bool StreamReadString(BinaryStream& kStream, char** ppcOwned);
// Reads into a buffer of *puiCapacity bytes. When the text and its terminator do not fit,
// *puiCapacity receives the size needed and the result is false (nothing more is read).
bool StreamReadStringToBuffer(BinaryStream& kStream, char* pcBuffer, uint32_t* puiCapacity);
bool StreamReadUInt32(BinaryStream& kStream, uint32_t* puiValue);
bool StreamReadUInt32Array(BinaryStream& kStream, uint32_t* puiValues, uint32_t uiCount);
bool StreamReadUInt32(BinaryStream& kStream, float* pfValue);
bool StreamReadUInt32Array(BinaryStream& kStream, float* pfValues, uint32_t uiCount);
// A stored size of 0 stores null; otherwise a block of new uint8_t[size] is stored in *ppvBlock
// (a previous block stays the caller's) and filled.
bool StreamReadSizedBlock(BinaryStream& kStream, void** ppvBlock);
// Reads into the caller's buffer *ppvBuffer of *puiCapacity bytes; a larger stored size is
// written to *puiCapacity and the result is false.
bool StreamReadSizedBlockToBuffer(BinaryStream& kStream, void** ppvBuffer, uint32_t* puiCapacity);
