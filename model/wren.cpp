#include "model/wren.h"

#include "gateway/user_data.h"
#include "model/cell_model.h"
#include "model/reference_forms.h"

namespace {

struct WrenModel {
  using Layout = cellsim::ReferenceLayout;
  using Y14Module = cellsim::WrenY14Module<Layout>;
  using Release = cellsim::ThresholdRelease<Layout>;
  using Y11TimeConstant = cellsim::ReferenceY11TimeConstant;
  using Y19TimeConstant = cellsim::ReferenceY19TimeConstant;
};

}  // namespace

namespace wren {

int rhs(realtype /*t*/, N_Vector y, N_Vector ydot, void* user_data) {
  const UserData* data = static_cast<const UserData*>(user_data);
  cellsim::evaluateModel<WrenModel>(N_VGetArrayPointer(y), data->p, N_VGetArrayPointer(ydot));
  return 0;
}

}  // namespace wren
