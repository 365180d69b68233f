// The calendar clock of the gateway's own time limit, in whole seconds. A
// separate unit so that test builds can link a scripted clock in its place.
#ifndef CELLSIM_GATEWAY_WALL_CLOCK_H
#define CELLSIM_GATEWAY_WALL_CLOCK_H

#include <ctime>

namespace gateway {
std::time_t readClock();
}

#endif
