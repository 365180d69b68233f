/*
 * Reads the system calendar time, so differences between readings jump if that clock is reset.
 */
#include "integrator/wall_clock.h"

std::time_t integrator::readClock() { return std::time(nullptr); }
