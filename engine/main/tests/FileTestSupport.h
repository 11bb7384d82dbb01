#pragma once
// Scene-graph file helpers shared by the engine's test executables: memory round trips of
// objects, loads of hand-made file images, and the viewer lines of an object.
#include "engine/main/NiObject.h"
#include "engine/main/NifStream.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace filetest
{
// Saves the objects (top level, in order) to memory and loads them back; empty when the save
// or the load failed. The file's bytes go to pkBytes when given.
std::vector<NiObjectPtr> RoundTrip(const std::vector<NiObject*>& kObjects,
                                   std::vector<uint8_t>* pkBytes = nullptr);
// Loads a file image; empty on failure, with the stream's message in pkError when given.
std::vector<NiObjectPtr> LoadBytes(const std::vector<uint8_t>& kBytes,
                                   std::string* pkError = nullptr);
// The viewer lines of an object (the heap texts freed).
std::vector<std::string> ViewerLines(NiObject* pkObject);

// Little-endian bytes of a hand-made file. Self is the builder the calls return, so that a
// folder can add its own record writers (see psystest::Bytes).
template <class Self> class BasicBytes
{
public:
    Self& U8(uint8_t v) { return Raw(&v, 1); }
    Self& U16(uint16_t v) { return Raw(&v, 2); }
    Self& U32(uint32_t v) { return Raw(&v, 4); }
    Self& I32(int32_t v) { return Raw(&v, 4); }
    Self& F32(float v) { return Raw(&v, 4); }
    Self& F32s(std::initializer_list<float> k)
    {
        for (float f : k)
            F32(f);
        return AsSelf();
    }
    Self& Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        return Raw(s.data(), s.size());
    }
    Self& Raw(const void* p, size_t n)
    {
        const uint8_t* pc = static_cast<const uint8_t*>(p);
        m_k.insert(m_k.end(), pc, pc + n);
        return AsSelf();
    }
    // Header of a file of the version with the class names and each object's class index,
    // and an empty block table; objects of files from 5.0.0.6 to 10.1.0.113 then begin with
    // their block id (see Object()).
    Self& Header(uint32_t uiVersion, const std::vector<std::string>& kClasses,
                 const std::vector<uint16_t>& kObjects)
    {
        const std::string kLine = "Devazive File Format, Version old\n";
        Raw(kLine.data(), kLine.size());
        U32(uiVersion);
        if (uiVersion >= NifStream::MakeVersion(10, 0, 1, 8))
            U32(0);
        U32(static_cast<uint32_t>(kObjects.size()));
        if (uiVersion >= NifStream::MakeVersion(5, 0, 0, 1))
        {
            U16(static_cast<uint16_t>(kClasses.size()));
            for (const std::string& kName : kClasses)
                Str(kName);
            for (uint16_t usIndex : kObjects)
                U16(usIndex);
        }
        if (uiVersion >= NifStream::MakeVersion(5, 0, 0, 6))
            U32(0);
        return AsSelf();
    }
    // Header of a file before 5.0.0.1, which has no class table: each object block begins
    // with its class name instead (see Object(version, class)).
    Self& OldHeader(uint32_t uiVersion, uint32_t uiObjectCount)
    {
        const std::string kLine = "Devazive File Format, Version old\n";
        Raw(kLine.data(), kLine.size());
        U32(uiVersion);
        return U32(uiObjectCount);
    }
    // The start of one object block: the block id where the version has one.
    Self& Object(uint32_t uiVersion)
    {
        if (uiVersion >= NifStream::MakeVersion(5, 0, 0, 6) &&
            uiVersion <= NifStream::MakeVersion(10, 1, 0, 113))
            U32(0);
        return AsSelf();
    }
    // The start of one object block that names its class where the version wants it (before
    // 5.0.0.1), then as Object(version).
    Self& Object(uint32_t uiVersion, const std::string& kClass)
    {
        if (uiVersion < NifStream::MakeVersion(5, 0, 0, 1))
            Str(kClass);
        return Object(uiVersion);
    }
    // The top-level list.
    Self& Roots(std::initializer_list<uint32_t> kLinks)
    {
        U32(static_cast<uint32_t>(kLinks.size()));
        for (uint32_t u : kLinks)
            U32(u);
        return AsSelf();
    }
    std::vector<uint8_t> m_k;

private:
    Self& AsSelf() { return static_cast<Self&>(*this); }
};

class Bytes : public BasicBytes<Bytes>
{
};
} // namespace filetest
