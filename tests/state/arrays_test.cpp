// The array and text types of the problem state.
#include <gtest/gtest.h>

#include <utility>

#include "state/Dimension.h"
#include "state/ProblemState.h"

namespace {

TEST(Arrays, ResizeKeepsWhatRemainsAndZeroesWhatIsNew) {
  TV a;
  a.Resize(3, 4);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = 10 * i + j + 1;
  a.Resize(5, 6);  // grow both ways
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_EQ(a[i][j], (i < 3 && j < 4) ? 10 * i + j + 1 : 0.0) << i << j;
  a.Resize(2, 3);  // shrink
  a.Resize(4, 4);  // and grow again: the cut-off parts come back as zero
  EXPECT_EQ(a[1][2], 13.0);
  EXPECT_EQ(a[1][3], 0.0);
  EXPECT_EQ(a[3][0], 0.0);

  TD d = {1, 2, 3};
  Resize(d, 5);
  EXPECT_EQ(d, (TD{1, 2, 3, 0, 0}));
  Resize(d, 0);
  EXPECT_TRUE(d.empty());
}

TEST(Arrays, PluginViewsShowTheHostsStorage) {
  TV a;
  a.Resize(3, 2);
  VexaTV v = a.View();
  EXPECT_EQ(v.rows, 3);
  EXPECT_EQ(v.cols, 2);
  v.at[2][1] = 7.5;
  EXPECT_EQ(a[2][1], 7.5);
  a.Resize(4, 2);  // after a resize the new view points at the new rows
  v = a.View();
  v.at[3][1] = 1.0;
  EXPECT_EQ(a[3][1], 1.0);
  EXPECT_EQ(a[2][1], 7.5);
  // A copy's view shows the copy, a moved-to array's the storage it took
  // over; the original stays as it was.
  TV copy = a;
  copy.View().at[2][1] = -1.0;
  EXPECT_EQ(copy[2][1], -1.0);
  EXPECT_EQ(a[2][1], 7.5);
  TV assigned;
  assigned = a;
  assigned.View().at[1][0] = 4.0;
  EXPECT_EQ(assigned[1][0], 4.0);
  EXPECT_EQ(a[1][0], 0.0);
  TV moved = std::move(copy);
  EXPECT_EQ(moved.View().at[2][1], -1.0);
  moved.View().at[0][0] = 3.0;
  EXPECT_EQ(moved[0][0], 3.0);
  // SPar with NPAR = 0: an empty view, used from 0.
  TD spar;
  EXPECT_EQ(ViewOf(spar).len, 0);
}

TEST(FixedText, KeepsTheFirstNCharacters) {
  FixedText<5> t = "lambda";
  EXPECT_EQ(t.str(), "lambd");
  t = "Лямбда";  // characters, not bytes
  EXPECT_EQ(t.str(), "Лямбд");
  FixedText<12> caption = "u(x)";
  EXPECT_EQ(caption.str(), "u(x)");
}

// Every dimension a state can have (a task's, a fold curve's extended
// problem's) reaches its own kernel; any other is an error, not a silent
// no-op.
TEST(WithDimension, CallsTheKernelOfEachDimension) {
  for (int n = 1; n <= MaxStateNDIM; ++n) {
    int called = 0;
    WithDimension(n, [&]<int N>() { called = N; });
    EXPECT_EQ(called, n);
  }
  for (int n : {0, -1, MaxStateNDIM + 1})
    EXPECT_THROW(WithDimension(n, []<int N>() {}), std::logic_error) << n;
}

}  // namespace
