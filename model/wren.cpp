/*
 * Instantiates the shared right-hand side with the reference layout and forms, chosen at compile
 * time without run-time dispatch.
 */
#include "model/wren.h"

#include "model/cell_model.h"
#include "model/reference_forms.h"

namespace {

// The layout maps k to p[k] up to 51; k = 52 does not compile.
struct WrenModel {
  using Layout = cellsim::ReferenceLayout;
  using Y14Module = cellsim::WrenY14Module<Layout>;
  using Release = cellsim::ThresholdRelease<Layout>;
  using Y11TimeConstant = cellsim::ReferenceY11TimeConstant;
  using Y19TimeConstant = cellsim::ReferenceY19TimeConstant;
};

}  // namespace

namespace wren {

int rhs(realtype t, N_Vector y, N_Vector ydot, void* user_data) {
  return cellsim::modelRhs<WrenModel>(t, y, ydot, user_data);
}

}  // namespace wren
