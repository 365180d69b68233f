#include "gateway/errors.h"

#include <mex.h>

#include <cstdlib>

void gateway::raise(const char* text) {
  mexErrMsgTxt(text);
  std::abort();  // not reached: no host returns from its error
}
