#include "game/devtools/PerformanceStatisticsImpl.h"

TAMBER_DEFINE_SYSTEM(PERFORMANCESTATISTICS, PerformanceStatisticsImpl)
