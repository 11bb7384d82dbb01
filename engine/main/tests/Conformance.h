#pragma once
// The conformance table of the engine classes: one row per streamable class, each a factory
// that builds a populated instance. Every row is saved to a scene-graph file, loaded back and
// compared (both ways, and the reloaded objects must save to the same bytes), cloned and
// compared, checked for its viewer title, and checked for leaks.
//
// A class joins from any test file of the module:
//     TAMBER_CONFORMANCE_ROW(NiFoo, [] { NiFooPtr sp = new NiFoo; ...; return Objects{sp}; },
//                            [](NiObject* p) { static_cast<NiFoo*>(p)->SetBar(2); })
// The first object the factory returns is the one under test; further objects are saved and
// cloned with it in one pass (objects it refers to without registering them, such as an object
// palette's scene). The optional second function changes a clone so that it must no longer
// compare equal (pass nullptr when nothing can differ).
#include "engine/main/NiObject.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace conformance
{
using Objects = std::vector<NiObjectPtr>;

struct Row
{
    std::string m_kClassName;
    std::function<Objects()> m_fnBuild;
    std::function<void(NiObject*)> m_fnMutate;
};

std::vector<Row>& Rows();

// Test names and failure messages show the class name.
inline void PrintTo(const Row& kRow, std::ostream* pkOut)
{
    *pkOut << kRow.m_kClassName;
}

struct RowRegistrar
{
    RowRegistrar(const char* pcClassName, std::function<Objects()> fnBuild,
                 std::function<void(NiObject*)> fnMutate)
    {
        Rows().push_back(Row{pcClassName, std::move(fnBuild), std::move(fnMutate)});
    }
};
} // namespace conformance

#define TAMBER_CONFORMANCE_CONCAT2(a, b) a##b
#define TAMBER_CONFORMANCE_CONCAT(a, b) TAMBER_CONFORMANCE_CONCAT2(a, b)
// TAMBER_CONFORMANCE_ROW(classname, build, mutate): build and mutate as above (variadic so that
// commas inside the lambdas need no parentheses).
#define TAMBER_CONFORMANCE_ROW(classname, ...)                                                     \
    static conformance::RowRegistrar TAMBER_CONFORMANCE_CONCAT(s_kConformanceRow_,                 \
                                                               __COUNTER__)(#classname, __VA_ARGS__)
