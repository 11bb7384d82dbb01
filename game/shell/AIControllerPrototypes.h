#pragma once
// The start-up's fixed AI set-up: the controller prototypes by name, and the weather bounds.
class AISystemImpl;
class CAIWeatherSystemImpl;

namespace shell
{
// The 41 prototype names in their order.
extern const char* const kControllerPrototypeNames[41];
// Registers a new controller of each class under its name; returns how many (41).
unsigned RegisterControllerPrototypes(AISystemImpl& ai);
// "minweather" 0.2 ... "maxfog" 0.01, in their order.
void SetWeatherBounds(CAIWeatherSystemImpl& weather);
} // namespace shell
