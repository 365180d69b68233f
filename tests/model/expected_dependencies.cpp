#include "expected_dependencies.h"

namespace testkit {

namespace {

// The membrane equation, the divalent-ion balance and the ion-B balance.
const Indices kMembrane{0};
const Indices kMembraneAndDivalent{0, 2};
const Indices kMembraneAndB{0, 17};
const Indices kAllThreeBalances{0, 2, 17};

Indices joined(Indices a, const Indices& b) {
  a.insert(b.begin(), b.end());
  return a;
}

}  // namespace

std::vector<Indices> wrenParameterReach() {
  std::vector<Indices> reach(52);
  reach[0] = kMembrane;             // T0
  reach[1] = kMembrane;             // T1
  reach[2] = kMembraneAndDivalent;  // T2
  reach[3] = kMembrane;             // T3
  reach[4] = kMembraneAndB;         // T4
  reach[5] = kMembraneAndDivalent;  // T5
  reach[6] = kMembraneAndDivalent;  // T6
  reach[7] = kMembraneAndB;         // T7
  reach[8] = kMembraneAndB;         // T8
  reach[9] = kMembrane;             // T9
  reach[10] = kMembraneAndB;        // T10
  reach[11] = {2};                  // beta_2
  reach[12] = {1};                  // beta_1
  reach[13] = {2};                  // beta_2
  reach[14] = {1};                  // beta_1
  reach[15] = {1, 2};               // J_up
  reach[16] = {1, 2};               // J_leak
  reach[17] = {1, 2};               // J_up
  reach[18] = {3};                  // tau of y[3]
  reach[19] = kMembrane;            // E_M, in T1 only
  reach[20] = {7};                  // tau of y[7]
  reach[21] = {8};                  // Vh of y[8]
  reach[22] = {8};
  for (int k = 23; k <= 28; ++k) reach[k] = kAllThreeBalances;  // T28
  for (int k = 29; k <= 31; ++k) reach[k] = kMembraneAndB;      // T31
  reach[32] = kMembraneAndDivalent;                             // T5
  reach[33] = {};
  // The Faraday constant is also a divisor of the two balances; with the gas
  // constant and the temperature it sets every reversal term, T2, T28, T31
  // and Vh.
  reach[34] = joined(kAllThreeBalances, {8});
  reach[35] = joined(kAllThreeBalances, {8});
  reach[36] = joined(kAllThreeBalances, {8});
  reach[37] = kMembrane;                          // E_A, E_M
  reach[38] = kMembraneAndB;                      // E_A, E_M, T0, T3, T31
  reach[39] = kAllThreeBalances;                  // E_B, E_M, T28
  reach[40] = joined(kAllThreeBalances, {8});     // E_C, T2, T28, Vh
  reach[41] = {1};
  reach[42] = {1, 2, 17};
  reach[43] = {2, 17};
  reach[44] = {3, 5, 7, 11, 12, 14, 21, 22};      // every switch S
  reach[45] = {20};
  reach[46] = {20};
  reach[47] = {20};
  reach[48] = {21};
  reach[49] = {22};
  reach[50] = {1, 2};                             // J_rel
  reach[51] = kMembrane;                          // T51
  return reach;
}

std::vector<Indices> wrenStateReach() {
  std::vector<Indices> reach(23);
  // V reaches every equation but the store balance and the release control.
  reach[0] = range(0, 22);
  for (int i : {1, 20, 21, 22}) reach[0].erase(i);
  reach[1] = {1, 2};
  reach[2] = {0, 1, 2, 3, 5, 7, 17, 20, 21, 22};
  reach[3] = {3};
  for (int i : {4, 5, 6, 7}) reach[i] = joined(kMembraneAndDivalent, {i});  // gates of T2
  for (int i : {8, 9, 10, 15, 16}) reach[i] = joined(kMembrane, {i});
  for (int i : {11, 12, 13, 14, 18, 19}) reach[i] = joined(kMembraneAndB, {i});
  reach[17] = kAllThreeBalances;
  reach[20] = {20, 21, 22};
  reach[21] = {1, 2, 21};
  reach[22] = {1, 2, 22};
  return reach;
}

}  // namespace testkit
