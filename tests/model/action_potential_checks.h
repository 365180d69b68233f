// Checks of a model's action potentials from its test data against the
// notes in tests/data/README.md.
#ifndef CELLSIM_TESTS_MODEL_ACTION_POTENTIAL_CHECKS_H
#define CELLSIM_TESTS_MODEL_ACTION_POTENTIAL_CHECKS_H

#include <ostream>

#include "model_testkit.h"

namespace testkit {

// The behaviour over the first 10 s from the model's y0.
struct ActionPotentialNotes {
  const char* model;
  CVRhsFn rhs;
  double minimum;       // diastolic minimum, mV
  double peak;          // mV
  double period;        // mean interval between upstrokes, s
  double upstrokes[2];  // through -20 mV within [0, 2] s, s
};

// Names the case in test output.
void PrintTo(const ActionPotentialNotes& notes, std::ostream* os);

// Integrates the model's fixture for 10 s (BDF, reltol 1e-8) and checks it
// against the notes with gtest assertions.
void expectActionPotentialsAsNoted(const ActionPotentialNotes& notes);

}  // namespace testkit

#endif
