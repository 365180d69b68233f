// Robin's parameter vector: where it keeps the reference parameters, and the
// entries of its own forms.
#ifndef CELLSIM_VARIANTS_ROBIN_LAYOUT_H
#define CELLSIM_VARIANTS_ROBIN_LAYOUT_H

namespace cellsim {

struct RobinLayout {
  // Reference 0..17 keep their index, 18..43 move up by 3 (to make room for
  // the Hill release), the switch steepness 44 goes last; the release control
  // (45..49), the threshold-release rate (50) and T51's scale (51) are absent.
  static constexpr int index(int k) {
    return k <= 17 ? k : k <= 43 ? k + 3 : k == 44 ? 49 : -1;
  }

  // Entries of robin's own forms.
  static constexpr int hillMaximum = 18;         // mM/s
  static constexpr int hillHalfActivation = 19;  // store concentration, mM
  static constexpr int hillFloor = 20;           // mM/s
  static constexpr int y19TimeConstant = 47;     // ms
  static constexpr int releaseScale = 48;
};

}  // namespace cellsim

#endif
