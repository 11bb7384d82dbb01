#pragma once
// The per-file driver of the text-shader compiler: reads one ".NSF" file, runs the parser over
// it and keeps the shaders it built; and the parser's error report, which counts the errors
// that make a file fail.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NSFShaderHolder;

// 0 when the file parsed without error, else the number of errors; -1 without a path or when
// the file cannot be read.
int NSFParseFile(const char* pcPath);
// The same over text in memory, reported under the given file name (used by tests and the
// fuzz target).
int NSFParseText(const char* pcFileName, const char* pcText, size_t uiLength);

// The shaders of the last parsed file, one holder per shader block in file order (also those
// of a file that failed, until the next parse).
const std::vector<std::unique_ptr<NSFShaderHolder>>& NSFGetParsedShaders();
void NSFReleaseParsedShaders();

// Counts an error and reports it with the current token and line.
void NSFReportError(const char* pcMessage);
// Runs the generated parser over the scanner's input: 0 accepted, 1 abandoned after a syntax
// error, 2 when the parser's stack or the scanner gave out.
int NSFParse();

// What the scanner throws when it cannot go on (no memory for its buffer); the parse of the
// file fails with the text as its error and the scanner is made afresh.
struct NSFScannerFailure
{
    const char* m_pcMessage;
};

// The scanner: the next token and its value for the parser, 0 at the end of the input.
int NSFNextToken();
// Lets the scanner start from a clean state, and frees its buffers.
void NSFRestartScanner();
void NSFFreeScanner();
