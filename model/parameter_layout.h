// Parameter layouts: where a model keeps each parameter of the reference
// model. The shared formulas are written once with the reference indices and
// read p[at<Layout, k>]; the index is resolved at compile time, and reading a
// parameter that a layout lacks does not compile.
#ifndef CELLSIM_MODEL_PARAMETER_LAYOUT_H
#define CELLSIM_MODEL_PARAMETER_LAYOUT_H

namespace cellsim {

// The reference numbering itself, for a model whose vector holds the first
// `count` reference parameters.
template <int count>
struct IdentityLayout {
  static constexpr int index(int k) { return k < count ? k : -1; }
};

// The full reference vector, 52 parameters.
using ReferenceLayout = IdentityLayout<52>;

template <class Layout, int k>
constexpr int mappedIndex() {
  constexpr int i = Layout::index(k);
  static_assert(i >= 0, "this model has no such reference parameter");
  return i;
}

// Index in Layout's vector of reference parameter k.
template <class Layout, int k>
inline constexpr int at = mappedIndex<Layout, k>();

}  // namespace cellsim

#endif
