#pragma once
// Process-wide systems: one instance each, created on first use by its accessor and destroyed
// by the exit handlers in the reverse order of first use. A use after destruction throws
// std::logic_error("Dead Reference Detected").
#include <loki/Singleton.h>

namespace shell
{
template <class T>
using SystemHolder = Loki::SingletonHolder<T, Loki::CreateUsingNew, Loki::DefaultLifetime>;
}

// Declares an accessor in a header: TAMBER_DECLARE_SYSTEM(WORLD, World)
#define TAMBER_DECLARE_SYSTEM(Accessor, Class) Class& Accessor();
// Defines it in the system's source file. The system's class needs a constructor without
// arguments and a virtual destructor (it is deleted through it).
#define TAMBER_DEFINE_SYSTEM(Accessor, Class)                                                  \
    Class& Accessor() { return ::shell::SystemHolder<Class>::Instance(); }
