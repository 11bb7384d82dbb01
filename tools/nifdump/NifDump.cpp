// nifdump: prints what a scene-graph file (".nif") holds: its header, its class-name table,
// the class of each object and its block table, then - when every class of the file is known
// to the engine - the tree of objects under each top-level object.
//
//   nifdump [-v] file.nif
//
// -v adds each object's viewer lines. An object reached a second time is shown as a reference
// to its first appearance ("-> #id"). Ids are the link ids the writer gives the objects: the
// depth-first order in which each object registers what it saves. Exit code 0 when the file
// loaded, 1 when it did not, 2 for a wrong command line.
#include "engine/animation/NiAnimationLibrary.h"
#include "engine/main/NiExtraData.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiObjectNET.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/system/BinaryStream.h"
#include "engine/system/EngineFile.h"
#include "engine/system/EngineLibraryRegistry.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string VersionText(uint32_t uiVersion)
{
    char acText[32];
    std::snprintf(acText, sizeof(acText), "%u.%u.%u.%u (0x%08X)", uiVersion >> 24,
                  (uiVersion >> 16) & 0xFF, (uiVersion >> 8) & 0xFF, uiVersion & 0xFF, uiVersion);
    return acText;
}

// Prints the framing of the file up to the first object block. False when the framing itself
// is damaged (every count is checked against the bytes left).
bool DumpHeader(const std::string& kPath)
{
    std::unique_ptr<BinaryStream> spFile = OpenEngineFile(kPath, 0, 32768);
    if (!spFile || !spFile->IsGood())
    {
        std::printf("cannot open %s\n", kPath.c_str());
        return false;
    }
    BinaryStream& kIn = *spFile;
    std::string kLine;
    ReadLine(kIn, kLine, 128);
    std::printf("header line:  \"%s\"\n", kLine.c_str());

    uint32_t uiVersion = 0;
    if (!kIn.ReadValue(uiVersion))
        return false;
    std::printf("version:      %s\n", VersionText(uiVersion).c_str());
    if (uiVersion >= MakeNifVersion(10, 0, 1, 8))
    {
        uint32_t uiUser = 0;
        if (!kIn.ReadValue(uiUser))
            return false;
        std::printf("user version: %u\n", uiUser);
    }
    uint32_t uiObjects = 0;
    if (!kIn.ReadValue(uiObjects))
        return false;
    std::printf("objects:      %u\n", uiObjects);

    if (uiVersion >= MakeNifVersion(5, 0, 0, 1))
    {
        uint16_t usClasses = 0;
        if (!kIn.ReadValue(usClasses))
            return false;
        std::vector<std::string> kClasses;
        std::printf("classes:      %u\n", usClasses);
        for (uint16_t i = 0; i < usClasses; ++i)
        {
            uint32_t uiLength = 0;
            if (!kIn.ReadValue(uiLength) || !kIn.HasRemaining(uiLength))
                return false;
            std::string kName(uiLength, '\0');
            kIn.ReadBytes(kName.data(), uiLength);
            std::printf("  [%u] %s\n", i, kName.c_str());
            kClasses.push_back(kName);
        }
        if (!kIn.HasRemaining(uiObjects, 2))
            return false;
        std::printf("object classes:\n");
        for (uint32_t i = 0; i < uiObjects; ++i)
        {
            uint16_t usIndex = 0;
            kIn.ReadValue(usIndex);
            std::printf("  #%u %s\n", i,
                        usIndex < kClasses.size() ? kClasses[usIndex].c_str() : "(bad index)");
        }
    }
    else
    {
        std::printf("(no class table before 5.0.0.1: each block names its class)\n");
    }

    if (uiVersion >= MakeNifVersion(5, 0, 0, 6))
    {
        uint32_t uiBlocks = 0;
        if (!kIn.ReadValue(uiBlocks) || !kIn.HasRemaining(uiBlocks, 4))
            return false;
        std::printf("blocks:       %u\n", uiBlocks);
        for (uint32_t i = 0; i < uiBlocks; ++i)
        {
            uint32_t uiSize = 0;
            kIn.ReadValue(uiSize);
            std::printf("  [%u] %u bytes\n", i + 1, uiSize);
        }
    }
    return !kIn.ReadFailed();
}

// Finds the objects one object saves with itself: it registers itself, and every object it
// would register next is noted and refused, so that the walk stops one level down.
class ChildFinder : public NifStream
{
public:
    std::vector<NiObject*> Find(NiObject* pkParent)
    {
        m_pkParent = pkParent;
        m_kChildren.clear();
        pkParent->RegisterStreamables(*this);
        return m_kChildren;
    }

    bool RegisterObject(NiObject* pkObject) override
    {
        if (pkObject == m_pkParent)
            return true;
        if (pkObject)
            m_kChildren.push_back(pkObject);
        return false;
    }

private:
    NiObject* m_pkParent = nullptr;
    std::vector<NiObject*> m_kChildren;
};

class TreePrinter
{
public:
    explicit TreePrinter(bool bVerbose) : m_bVerbose(bVerbose) {}

    void Print(NiObject* pkObject, uint32_t uiDepth)
    {
        const std::string kIndent(2 * uiDepth, ' ');
        if (!pkObject)
        {
            std::printf("%s(none)\n", kIndent.c_str());
            return;
        }
        auto kIt = m_kIds.find(pkObject);
        if (kIt != m_kIds.end())
        {
            std::printf("%s-> #%u %s\n", kIndent.c_str(), kIt->second,
                        pkObject->GetRTTI()->GetName());
            return;
        }
        const uint32_t uiId = static_cast<uint32_t>(m_kIds.size());
        m_kIds[pkObject] = uiId;

        const char* pcName = nullptr;
        if (NiObjectNET* pkNamed = NiDynamicCast(NiObjectNET, pkObject))
            pcName = pkNamed->GetName();
        else if (NiExtraData* pkExtra = NiDynamicCast(NiExtraData, pkObject))
            pcName = pkExtra->GetName();
        if (pcName)
            std::printf("%s#%u %s \"%s\"\n", kIndent.c_str(), uiId, pkObject->GetRTTI()->GetName(),
                        pcName);
        else
            std::printf("%s#%u %s\n", kIndent.c_str(), uiId, pkObject->GetRTTI()->GetName());

        if (m_bVerbose)
        {
            NiViewerStringsArray kLines(0, 16);
            pkObject->GetViewerStrings(&kLines);
            for (uint32_t i = 0; i < kLines.GetSize(); ++i)
            {
                if (kLines.GetAt(i))
                    std::printf("%s    | %s\n", kIndent.c_str(), kLines.GetAt(i));
                delete[] kLines.GetAt(i);
            }
        }

        ChildFinder kFinder;
        for (NiObject* pkChild : kFinder.Find(pkObject))
            Print(pkChild, uiDepth + 1);
    }

private:
    bool m_bVerbose;
    std::map<const NiObject*, uint32_t> m_kIds;
};

int Dump(const std::string& kPath, bool bVerbose)
{
    std::printf("file:         %s\n", kPath.c_str());
    if (!DumpHeader(kPath))
        std::printf("(the file's framing is damaged or ends early)\n");

    NifStream kStream;
    if (!kStream.LoadFile(kPath))
    {
        std::printf("load failed: error %u: %s\n", kStream.GetLastError(),
                    kStream.GetLastErrorMessage().c_str());
        return 1;
    }
    std::printf("top-level objects: %u\n", kStream.GetObjectCount());
    TreePrinter kPrinter(bVerbose);
    for (uint32_t i = 0; i < kStream.GetObjectCount(); ++i)
        kPrinter.Print(kStream.GetObjectAt(i), 1);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    bool bVerbose = false;
    std::vector<std::string> kPaths;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-v") == 0)
            bVerbose = true;
        else
            kPaths.push_back(argv[i]);
    }
    if (kPaths.size() != 1)
    {
        std::fprintf(stderr, "usage: nifdump [-v] file.nif\n");
        return 2;
    }

    RegisterNiMainLibrary();
    RegisterNiAnimationLibrary();
    InitializeEngineLibraries();
    const int iResult = Dump(kPaths[0], bVerbose);
    ShutdownEngineLibraries();
    return iResult;
}
