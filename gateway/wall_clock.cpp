/*
 * Reads the system's calendar time and returns it without storing it.
 */
#include "gateway/wall_clock.h"

std::time_t gateway::readClock() { return std::time(nullptr); }
