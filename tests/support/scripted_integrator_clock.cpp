// The integrator's clock in test builds: the stand-in host's scripted clock.
#include "host_testing.h"
#include "integrator/wall_clock.h"

std::time_t integrator::readClock() { return host::readScriptedClock(); }
