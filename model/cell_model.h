// The right-hand side shared by every model of the family, instantiated per
// model with its parameter layout and its forms of the variation points
// (model/model_forms.h). Formulas are evaluated as written, sums and products
// left to right, with no clamps and no special cases: infinities and
// not-a-number values pass into the derivatives.
#ifndef CELLSIM_MODEL_CELL_MODEL_H
#define CELLSIM_MODEL_CELL_MODEL_H

#include <sundials/sundials_nvector.h>

#include "gateway/user_data.h"
#include "model/gate_kinetics.h"
#include "model/membrane_currents.h"
#include "model/model_forms.h"
#include "model/parameter_layout.h"
#include "model/shared_terms.h"

namespace cellsim {

// Writes every derivative of the model from the states y and parameters p.
template <class Model>
void evaluateModel(const double* y, const double* p, double* ydot) {
  using L = typename Model::Layout;
  const SharedTerms c = sharedTerms<L>(y, p);
  const MembraneCurrents T = membraneCurrents<L>(y, p, c);
  const Y14Terms y14 = Model::Y14Module::evaluate(y, p, c);

  // Membrane equation: the terms are rates of change of V as they stand.
  ydot[0] = -(T.T3 + T.T9 + T.T0 + T.T1 + T.T2 + T.T31 + T.T4 + T.T10 + T.T28 + T.T5 + y14.I14 +
              T.T7 + T.T6);

  // Fluxes between the cell (y[2]) and the store (y[1]), concentration per
  // second referred to the cell volume.
  const double J_up = p[at<L, 17>] / (p[at<L, 15>] * p[at<L, 15>] / (y[2] * y[2]) + 1);
  const double J_rel = Model::Release::J_rel(y, p);
  const double J_leak = (y[1] - y[2]) * p[at<L, 16>];

  // Rapid buffering of the divalent ion in the store and in the cell.
  const double beta_1 =
      1 / (p[at<L, 12>] * p[at<L, 14>] / ((y[1] + p[at<L, 14>]) * (y[1] + p[at<L, 14>])) + 1);
  const double beta_2 =
      1 / (p[at<L, 11>] * p[at<L, 13>] / ((y[2] + p[at<L, 13>]) * (y[2] + p[at<L, 13>])) + 1);

  const double storeVolume = p[at<L, 41>];
  const double cellVolume = p[at<L, 42>];
  const double capacitance = p[at<L, 43>];  // turns membrane terms into ion amounts

  // Volumes are in cubic micrometres, hence 1e18.
  ydot[1] = beta_1 * cellVolume / storeVolume * (J_up - (J_rel + J_leak));
  ydot[2] = (J_leak - J_up + J_rel -
             (T.T2 + T.T6 + T.T5 - 2 * T.T28) * capacitance / (2 * cellVolume * c.F / 1e18)) *
            beta_2;
  ydot[17] = -capacitance * (T.T4 + T.T10 + y14.I14_B + T.T7 + 3 * T.T31 + 3 * T.T28) /
             (c.F * cellVolume / 1e18);

  writeGateKinetics<Model>(y, p, c, ydot);
  ydot[14] = y14.ydot14;
  Model::Release::writeControlKinetics(y, p, c, ydot);
}

// The model as the integrator calls it: states from y, parameters through
// the UserData record, derivatives into ydot; the time is not read.
template <class Model>
int modelRhs(realtype /*t*/, N_Vector y, N_Vector ydot, void* user_data) {
  const UserData* data = static_cast<const UserData*>(user_data);
  evaluateModel<Model>(N_VGetArrayPointer(y), data->p, N_VGetArrayPointer(ydot));
  return 0;
}

}  // namespace cellsim

#endif
