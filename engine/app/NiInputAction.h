#pragma once
// Action maps of the engine's input library: named actions bound by semantic code to the
// controls of the devices, and the records that mapped reads queue.
#include "engine/app/NiInputSystem.h"

#include <algorithm>
#include <memory>
#include <vector>

// Semantic codes carry the device class in their top bits.
enum : uint32_t
{
    NIIS_GAMEPAD = 0x10000000,
    NIIS_KEYBOARD = 0x20000000,
    NIIS_MOUSE = 0x40000000,
    NIIS_CLASS_MASK = 0x70000000,
    NIIS_NO_CONTROL = 0x00010000, // a code of the class that names no control
};

// Action flags.
enum : uint32_t
{
    NIIAF_RANGE = 0x40,        // report whether the value lies within the range
    NIIAF_ANYCHANGE = 0x80,    // report any change of a button value
    NIIAF_RETURN_BOOL = 0x100, // report the flag (pressed, in range, not zero), not the value
    NIIAF_MODIFIERS = 0x200,   // the modifier word must match
    NIIAF_DEVICE = 0x400,      // the device id must match
    NIIAF_CONTINUOUS = 0x1000, // report at every read
};

class InputAction : public NiRefObject
{
public:
    enum BindState : uint32_t
    {
        UNBOUND = 0,
        BOUND = 2,
        NOT_STORED = 4,
        NOT_SUPPORTED = 6
    };

    std::string m_kName;
    uint32_t m_uiAppData = 0;
    uint32_t m_uiSemantic = 0;
    uint32_t m_uiFlags = 0;
    uint32_t m_uiDeviceID = 0;
    int32_t m_iRangeLow = 0;
    int32_t m_iRangeHigh = 0;
    uint32_t m_uiContext = 0;
    uint32_t m_uiKeyboardModifiers = 0;
    uint32_t m_uiMouseModifiers = 0;
    uint32_t m_uiPadModifiers = 0;
    uint32_t m_uiControl = 0;
    BindState m_eBindState = UNBOUND;
};

class InputActionMap : public NiRefObject
{
public:
    InputActionMap(const std::string& name, uint32_t ownerValue);
    ~InputActionMap() override;

    // Stores a new action in the first empty place or at the end.
    uint32_t AddAction(const std::string& name, uint32_t uiAppData, uint32_t uiSemantic,
                       uint32_t uiFlags, uint32_t uiDeviceID, int32_t iRangeLow,
                       int32_t iRangeHigh, uint32_t uiContext, uint32_t uiKeyboardModifiers,
                       uint32_t uiMouseModifiers, uint32_t uiPadModifiers);
    uint32_t GetActionCount() const { return static_cast<uint32_t>(m_kActions.size()); }
    InputAction* GetAction(uint32_t uiIndex) const
    {
        return uiIndex < m_kActions.size() ? static_cast<InputAction*>(m_kActions[uiIndex]) : nullptr;
    }
    const std::string& GetName() const { return m_kName; }
    uint32_t GetLastError() const { return m_uiLastError; }

private:
    std::string m_kName;
    uint32_t m_uiOwnerValue = 0;
    uint32_t m_uiLastError = NIIERR_OK;
    std::vector<NiPointer<InputAction>> m_kActions;
};

// One queued action record.
class NiActionData
{
public:
    virtual ~NiActionData() = default;
    uint32_t m_uiAppData = 0;
    uint32_t m_uiDeviceID = 0;
    uint32_t m_uiValue = 0;
    uint32_t m_uiContext = 0;
    uint32_t m_uiSequence = 0;
};

// A stack of free objects filled in blocks of 8, 16, 32, ... objects. Taking takes the first
// free object and moves the last one into its place; returning a free object changes nothing.
template <class T> class InputPool
{
public:
    T* Take()
    {
        if (m_kFree.empty())
            Grow();
        T* p = m_kFree.front();
        m_kFree.front() = m_kFree.back();
        m_kFree.pop_back();
        return p;
    }
    void Return(T* p)
    {
        if (!p || std::find(m_kFree.begin(), m_kFree.end(), p) != m_kFree.end() || !Owns(p))
            return;
        m_kFree.push_back(p);
    }
    size_t GetFreeCount() const { return m_kFree.size(); }
    size_t GetTotalCount() const { return m_uiTotal; }

private:
    bool Owns(const T* p) const
    {
        for (const auto& b : m_kBlocks)
            if (p >= b.first.get() && p < b.first.get() + b.second)
                return true;
        return false;
    }
    void Grow()
    {
        const size_t n = m_kBlocks.empty() ? 8 : m_kBlocks.back().second * 2;
        m_kBlocks.emplace_back(std::make_unique<T[]>(n), n);
        for (size_t i = 0; i < n; ++i)
            m_kFree.push_back(&m_kBlocks.back().first[i]);
        m_uiTotal += n;
    }
    std::vector<std::pair<std::unique_ptr<T[]>, size_t>> m_kBlocks;
    std::vector<T*> m_kFree;
    size_t m_uiTotal = 0;
};
