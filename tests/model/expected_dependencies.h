// Which derivatives each parameter and each state of the reference model
// enters, as its equations read them; the variant tests derive theirs from
// these.
#ifndef CELLSIM_TESTS_MODEL_EXPECTED_DEPENDENCIES_H
#define CELLSIM_TESTS_MODEL_EXPECTED_DEPENDENCIES_H

#include <vector>

#include "model_testkit.h"

namespace testkit {

// Entry k: the derivatives of the reference model that read p[k].
std::vector<Indices> wrenParameterReach();

// Entry i: the derivatives of the reference model that read y[i].
std::vector<Indices> wrenStateReach();

}  // namespace testkit

#endif
