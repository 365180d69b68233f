#include "variants/heron.h"

#include "gateway/user_data.h"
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

int rhs(realtype /*t*/, N_Vector y, N_Vector ydot, void* user_data) {
  const UserData* data = static_cast<const UserData*>(user_data);
  cellsim::evaluateModel<HeronModel>(N_VGetArrayPointer(y), data->p, N_VGetArrayPointer(ydot));
  return 0;
}

}  // namespace heron
