/*
 * Fills an action map by building a reference-counted record from the arguments and storing it in
 * the first null slot or, when there is none, at the end, still unbound to a control.
 */
#include "engine/app/NiInputAction.h"

InputActionMap::InputActionMap(const std::string& name, uint32_t ownerValue)
    : m_kName(name), m_uiOwnerValue(ownerValue)
{
    m_kActions.reserve(16);
}

InputActionMap::~InputActionMap() = default;

uint32_t InputActionMap::AddAction(const std::string& name, uint32_t uiAppData,
                                   uint32_t uiSemantic, uint32_t uiFlags, uint32_t uiDeviceID,
                                   int32_t iRangeLow, int32_t iRangeHigh, uint32_t uiContext,
                                   uint32_t uiKeyboardModifiers, uint32_t uiMouseModifiers,
                                   uint32_t uiPadModifiers)
{
    NiPointer<InputAction> spAction = new InputAction;
    spAction->m_kName = name;
    spAction->m_uiAppData = uiAppData;
    spAction->m_uiSemantic = uiSemantic;
    spAction->m_uiFlags = uiFlags;
    spAction->m_uiDeviceID = uiDeviceID;
    spAction->m_iRangeLow = iRangeLow;
    spAction->m_iRangeHigh = iRangeHigh;
    spAction->m_uiContext = uiContext;
    spAction->m_uiKeyboardModifiers = uiKeyboardModifiers;
    spAction->m_uiMouseModifiers = uiMouseModifiers;
    spAction->m_uiPadModifiers = uiPadModifiers;
    // Reusing a null slot leaves the action count and the indices of the other actions unchanged.
    for (NiPointer<InputAction>& slot : m_kActions)
    {
        if (!slot)
        {
            slot = spAction;
            return m_uiLastError = NIIERR_OK;
        }
    }
    // Grows by 8 places at a time when full, for example from 16 to 24, before the new action is
    // appended.
    if (m_kActions.size() == m_kActions.capacity())
        m_kActions.reserve(m_kActions.size() + 8);
    m_kActions.push_back(spAction);
    return m_uiLastError = NIIERR_OK;
}
