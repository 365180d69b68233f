/*
 * Builds the heron right-hand side by instantiating the shared modelRhs template with HeronModel,
 * whose aliases select the forms to use; rhs itself only forwards its arguments and returns the
 * template's result.
 */
#include "variants/heron.h"

#include "model/cell_model.h"
#include "model/reference_forms.h"
#include "variants/heron_y14_module.h"

namespace {

struct HeronModel {
  using Layout = cellsim::IdentityLayout<heron::numParams>;
  using Y14Module = cellsim::HeronY14Module<Layout>;
  using Release = cellsim::ThresholdRelease<Layout>;
  using Y11TimeConstant = cellsim::ReferenceY11TimeConstant;
  using Y19TimeConstant = cellsim::ReferenceY19TimeConstant;
};

}  // namespace

namespace heron {

int rhs(realtype t, N_Vector y, N_Vector ydot, void* user_data) {
  return cellsim::modelRhs<HeronModel>(t, y, ydot, user_data);
}

}  // namespace heron
