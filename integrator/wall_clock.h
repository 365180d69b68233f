// The calendar clock that bounds integrator calls, in whole seconds. A
// separate unit so that tests can link a scripted clock in its place.
#ifndef CELLSIM_INTEGRATOR_WALL_CLOCK_H
#define CELLSIM_INTEGRATOR_WALL_CLOCK_H

#include <ctime>

namespace integrator {
std::time_t readClock();
}

#endif
