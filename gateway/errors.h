#ifndef CELLSIM_GATEWAY_ERRORS_H
#define CELLSIM_GATEWAY_ERRORS_H

namespace gateway {
// Ends the call with a host error; the host's mechanism never returns.
[[noreturn]] void raise(const char* text);
}

#endif
