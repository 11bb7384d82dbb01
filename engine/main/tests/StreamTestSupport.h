#pragma once
// Fixtures of the scene-graph file tests: small streamable classes (a node with children and
// a shared property, a controller, an object that stops the loading thread at a gate), a byte
// builder for hand-made files, and a stream whose writes fail.
#include "engine/main/NiObjectNET.h"
#include "engine/main/NiTimeController.h"
#include "engine/main/NifStream.h"
#include "engine/system/BinaryStream.h"

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace niftest
{
// Initialises the core library (once) and registers the test classes.
void EnsureTestClasses();

// A named object that links a list of children and one shared property.
class NifTestNode : public NiObjectNET
{
    NiDeclareRTTI NiDeclareStream

        public : NifTestNode() = default;
    explicit NifTestNode(const char* pcName) { SetName(pcName); }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;

    void AddChild(NiObject* pkChild) { m_kChildren.push_back(pkChild); }
    uint32_t GetChildCount() const { return static_cast<uint32_t>(m_kChildren.size()); }
    NiObject* GetChild(uint32_t i) const { return m_kChildren[i]; }
    NiObject* GetProperty() const { return m_spProperty; }
    void SetProperty(NiObject* pkProperty) { m_spProperty = pkProperty; }
    int32_t m_iValue = 0;

protected:
    void CopyMembers(NifTestNode* pkDest, CloningProcess& kCloning);

private:
    std::vector<NiObjectPtr> m_kChildren;
    NiObjectPtr m_spProperty;
};

// A shared named object with one value.
class NifTestProp : public NiObjectNET
{
    NiDeclareRTTI NiDeclareStream

        public : NifTestProp() = default;
    explicit NifTestProp(int32_t iValue) : m_iValue(iValue) {}
    NiObject* CreateClone(CloningProcess& kCloning) override;
    int32_t m_iValue = 0;
};

// A concrete controller; it counts its updates.
class NifTestController : public NiTimeController
{
    NiDeclareRTTI

        public : static NiObject*
                 CreateObject()
    {
        return new NifTestController;
    }
    NiObject* CreateClone(CloningProcess& kCloning) override;
    void Update(float) override { ++m_iUpdates; }
    bool TargetIsRequiredType() const override { return true; }
    bool IsStreamable() const override { return m_bStreamable; }
    int32_t m_iUpdates = 0;
    bool m_bStreamable = true;
};

// Stops the thread that reads or links it at a gate until the test opens it.
class Gate
{
public:
    void Arm(bool bInLoad, bool bInLink);
    // Called by the object: marks the gate reached and waits until it is opened.
    void Pass(bool bLink);
    // Waits (up to 10 s) until a thread waits at the gate.
    bool WaitReached();
    void Open();
    int32_t PostLinks() const;
    void CountPostLink();

private:
    mutable std::mutex m_kMutex;
    std::condition_variable m_kChanged;
    bool m_bInLoad = false;
    bool m_bInLink = false;
    bool m_bReached = false;
    bool m_bOpen = true;
    int32_t m_iPostLinks = 0;
};
Gate& TheGate();

class NifTestGateObject : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public : void
                 PostLinkObject(NifStream& kStream) override;
};

// Little-endian bytes of a hand-made file.
class Bytes
{
public:
    Bytes& U8(uint8_t v)
    {
        m_k.push_back(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return Raw(&v, 2); }
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& F32(float v) { return Raw(&v, 4); }
    // u32 length and bytes.
    Bytes& Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        return Raw(s.data(), s.size());
    }
    Bytes& Line(const std::string& s)
    {
        Raw(s.data(), s.size());
        return U8('\n');
    }
    Bytes& Raw(const void* p, size_t n)
    {
        const uint8_t* pc = static_cast<const uint8_t*>(p);
        m_k.insert(m_k.end(), pc, pc + n);
        return *this;
    }
    // Header of a 10.2.0.0 file with the given class names and per-object class indices, and
    // an empty block table.
    Bytes& Header(uint32_t uiVersion, const std::vector<std::string>& kClasses,
                  const std::vector<uint16_t>& kObjects);
    const std::vector<uint8_t>& Get() const { return m_k; }
    size_t Size() const { return m_k.size(); }
    std::vector<uint8_t> m_k;
};

// Loads the bytes into the stream.
bool LoadBytes(NifStream& kStream, const std::vector<uint8_t>& kBytes);

// Accepts uiLimit bytes, then takes nothing more.
class FailingStream : public BinaryStream
{
public:
    explicit FailingStream(uint32_t uiLimit) : m_uiLimit(uiLimit) {}
    bool IsGood() override { return true; }
    uint32_t Read(void*, uint32_t) override { return 0; }
    uint32_t Write(const void*, uint32_t uiBytes) override
    {
        const uint32_t uiTaken = uiBytes < m_uiLimit ? uiBytes : m_uiLimit;
        m_uiLimit -= uiTaken;
        return uiTaken;
    }

private:
    uint32_t m_uiLimit;
};
} // namespace niftest
