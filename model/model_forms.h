// What a model of the family is made of: its parameter layout and its forms
// of the four variation points in which the models differ.
//
// A model is named by a struct with these members (see model/wren.cpp):
//   using Layout = ...;           // where its vector keeps each reference
//                                 // parameter (model/parameter_layout.h)
//   using Y14Module = ...;        // static Y14Terms evaluate(y, p, shared)
//   using Release = ...;          // static double J_rel(y, p), and
//                                 // static void writeControlKinetics(y, p,
//                                 // shared, ydot) for the states that
//                                 // control it, if any
//   using Y11TimeConstant = ...;  // static double seconds(shared, s40),
//                                 // s40 being S(V, -0.04)
//   using Y19TimeConstant = ...;  // static double milliseconds(p)
#ifndef CELLSIM_MODEL_MODEL_FORMS_H
#define CELLSIM_MODEL_MODEL_FORMS_H

namespace cellsim {

// What the y14 module gives the rest of the model.
struct Y14Terms {
  double I14;     // its membrane term in ydot[0], V/s
  double I14_B;   // its share in the ion-B balance ydot[17], V/s
  double ydot14;  // the kinetics of its gate y[14], 1/s
};

}  // namespace cellsim

#endif
