// The variants integrated from their test data.
#include <gtest/gtest.h>

#include "action_potential_checks.h"
#include "variants/finch.h"
#include "variants/heron.h"
#include "variants/lark.h"
#include "variants/robin.h"

namespace {

// Each parameter carries a model's name, its right-hand side and the numbers expected of it, so
// adding a variant takes only another row below.
class VariantBehaviour : public ::testing::TestWithParam<testkit::ActionPotentialNotes> {};

TEST_P(VariantBehaviour, FiresActionPotentialsAsNoted) { testkit::expectActionPotentialsAsNoted(GetParam()); }

// The lambda turns the model name into the test's suffix, as in
// FiresActionPotentialsAsNoted/robin. GoogleTest needs these names to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Variants, VariantBehaviour,
    ::testing::Values(testkit::ActionPotentialNotes{"lark", lark::rhs, -77.0, 30.2, 1.560, {0.2000, 1.7570}},
                      testkit::ActionPotentialNotes{"finch", finch::rhs, -78.0, 37.2, 1.739, {0.2000, 1.9345}},
                      testkit::ActionPotentialNotes{"heron", heron::rhs, -76.8, 28.1, 1.558, {0.2000, 1.7550}},
                      testkit::ActionPotentialNotes{"robin", robin::rhs, -76.9, 28.0, 1.635, {0.2000, 1.8341}}),
    [](const ::testing::TestParamInfo<testkit::ActionPotentialNotes>& info) { return info.param.model; });

}  // namespace
