#pragma once
// Performance statistics: only the calls the application makes. TODO: the statistics tables, the
// device query and the contents of the statistics log are not built yet.
#include "game/shell/Singleton.h"

class PerformanceStatisticsImpl
{
public:
    PerformanceStatisticsImpl() = default;
    virtual ~PerformanceStatisticsImpl() = default;
    bool Initialize() { return true; }
    bool WriteStatistics(const char*) { return true; }
    void Release() {}
    void OnDeviceReset(bool) {}
};

TAMBER_DECLARE_SYSTEM(PERFORMANCESTATISTICS, PerformanceStatisticsImpl)
