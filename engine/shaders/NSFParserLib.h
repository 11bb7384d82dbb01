#pragma once
// The text-shader compiler "NSFParserLib": compiles every ".NSF" text shader of a folder into
// binary shader files, one ".NSB" per shader block, written beside the text file under the
// shader's name. The binary shader library then loads them like any other ".NSB" file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class NiRenderer;

// Compiles the ".NSF" files of the folder (and of its sub-folders with bRecurse); the number of
// ".NSB" files written. A file with any error writes nothing. 0 for a null or empty folder.
uint32_t NSFParserLibRunParser(const char* pcFolder, bool bRecurse);

// The same in the shape of the shader factory's parser callback
// (ShaderFactory::SetRunParserCallback); the library name and the renderer are not needed.
int32_t NSFParserLibRunParserCallback(const char* pcLibraryName, NiRenderer* pkRenderer,
                                      const char* pcFolder, bool bRecurse);

// The folder walk: appends the files of the folder whose extension equals kExtension in any
// letter case (sub-folders too with bRecurse); the number added. 0 for an empty folder or
// extension.
uint32_t NSFParserLibFindFiles(std::string_view kFolder, std::string_view kExtension, bool bRecurse,
                               std::vector<std::string>& rkList);
