// The gateway's clock in test builds: the stand-in host's scripted clock.
#include "gateway/wall_clock.h"
#include "host_testing.h"

std::time_t gateway::readClock() { return host::readScriptedClock(); }
