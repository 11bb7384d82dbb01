#pragma once
// The check every conformance row of a module's table goes through (see Conformance.h): the
// class is created by name, saved, loaded and compared both ways, the reloaded objects save to
// the same bytes, every object is cloned in one pass (last object first, so objects that the
// subject refers to are cloned before it) and compared, a changed clone no longer compares
// equal, the class's viewer title is there, and nothing leaks.
#include "engine/main/tests/Conformance.h"

#include <gtest/gtest.h>

#include <string>

namespace conformance
{
struct CheckOptions
{
    // The class answers a clone with itself (data shared between clones).
    bool m_bSharedByClones = false;
    // The class adds no viewer title line of its own.
    bool m_bNoViewerTitle = false;
};

void CheckRow(const Row& kRow, const CheckOptions& kOptions);

// Test names show the class name; later rows of the same class get their index.
std::string RowName(const ::testing::TestParamInfo<Row>& kInfo);
} // namespace conformance
