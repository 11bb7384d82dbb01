#include "game/gui/WidgetChanges.h"

#include <unordered_map>

namespace
{
struct Settled
{
    uint64_t at = 0; // the count after an update that changed nothing; 0: none
    bool result = true;
};

// Starts at 1, so that no widget counts as settled before its first update.
uint64_t g_count = 1;

// Never destroyed: widgets of singletons may go after the end of main.
std::unordered_map<const GUIBase*, Settled>& Records()
{
    static auto* records = new std::unordered_map<const GUIBase*, Settled>;
    return *records;
}
} // namespace

namespace WidgetChanges
{
uint64_t Count()
{
    return g_count;
}

void Note()
{
    ++g_count;
}

bool IsSettled(const GUIBase* widget, bool& result)
{
    const auto& records = Records();
    const auto found = records.find(widget);
    if (found == records.end() || found->second.at != g_count)
        return false;
    result = found->second.result;
    return true;
}

bool Finish(const GUIBase* widget, uint64_t before, bool result)
{
    Records()[widget] = {before == g_count ? before : 0, result};
    return result;
}

bool FinishUnsettled(const GUIBase* widget, bool result)
{
    Records()[widget] = {0, result};
    return result;
}

void Forget(const GUIBase* widget)
{
    Records().erase(widget);
}
} // namespace WidgetChanges
