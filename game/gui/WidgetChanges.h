#pragma once
// Change tracking for the per-frame widget update. The count goes up whenever any widget's look
// or state may have changed: a property written with a different value, a widget made or
// deleted, pointer or button input, state kept outside the properties (a picture's linked
// texture or rotation), drawn texts, a new screen size. A widget whose last update changed
// nothing need not update again while the count stays where it was then: widgets with no
// time-driven look (pictures, text buttons, scroll bars) and hidden layers return early.
#include <cstdint>

class GUIBase;

namespace WidgetChanges
{
uint64_t Count();
void Note();
// True, with the last update's result in result, when the widget's last update changed nothing
// and nothing has changed since.
bool IsSettled(const GUIBase* widget, bool& result);
// Records how an update went that started at the count before; returns result.
bool Finish(const GUIBase* widget, uint64_t before, bool result);
// Records an update that has to run again next time; returns result.
bool FinishUnsettled(const GUIBase* widget, bool result);
// A deleted widget's record goes.
void Forget(const GUIBase* widget);
} // namespace WidgetChanges
