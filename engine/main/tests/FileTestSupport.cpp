/*
 * Moves objects through NifStream in memory and gathers the texts an object reports to a viewer.
 * RoundTrip saves in one stream and passes the bytes to LoadBytes, which reads them with a second
 * one, so saved and hand-made files take the same loading path. Failures show as an empty result.
 */
#include "engine/main/tests/FileTestSupport.h"

#include "engine/main/NiTArray.h"
#include "engine/main/NifStream.h"

#include <memory>

namespace filetest
{
std::vector<NiObjectPtr> RoundTrip(const std::vector<NiObject*>& kObjects,
                                   std::vector<uint8_t>* pkBytes)
{
    std::unique_ptr<uint8_t[]> spBuffer;
    uint32_t uiSize = 0;
    {
        // The scope ends the saving stream before the load starts.
        NifStream kOut;
        for (NiObject* pkObject : kObjects)
            kOut.InsertObject(pkObject);
        if (!kOut.SaveToMemory(spBuffer, uiSize))
            return {};
    }
    std::vector<uint8_t> kBytes(spBuffer.get(), spBuffer.get() + uiSize);
    // Filled as soon as the save worked, so the bytes can be examined even when the load then
    // fails.
    if (pkBytes)
        *pkBytes = kBytes;
    return LoadBytes(kBytes);
}

std::vector<NiObjectPtr> LoadBytes(const std::vector<uint8_t>& kBytes, std::string* pkError)
{
    NifStream kIn;
    if (!kIn.LoadFromMemory(kBytes.data(), static_cast<uint32_t>(kBytes.size())))
    {
        if (pkError)
            *pkError = kIn.GetLastErrorMessage();
        return {};
    }
    // Smart pointers keep the objects alive after kIn is destroyed on return.
    std::vector<NiObjectPtr> kLoaded;
    for (uint32_t i = 0; i < kIn.GetObjectCount(); ++i)
        kLoaded.push_back(kIn.GetObjectAt(i));
    return kLoaded;
}

std::vector<std::string> ViewerLines(NiObject* pkObject)
{
    NiViewerStringsArray kStrings(0, 8);
    pkObject->GetViewerStrings(&kStrings);
    std::vector<std::string> kLines;
    for (uint32_t i = 0; i < kStrings.GetSize(); ++i)
    {
        char* pcLine = kStrings.GetAt(i);
        // A null text becomes an empty line, so the positions of the other lines stay the same.
        kLines.push_back(pcLine ? pcLine : "");
        delete[] pcLine;
    }
    return kLines;
}
} // namespace filetest
