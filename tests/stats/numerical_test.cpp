// Machine constants, the root finder and the matrix and vector kernels.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "stats/matvec.h"
#include "stats/numerical.h"

namespace stats {
namespace {

// The constants are compared bit for bit, so a difference in the last place fails. Index i runs
// from 1, hence the i - 1 into the expected arrays.
TEST(Numerical, MachineConstantsAreTheStoredPatterns) {
  const std::uint32_t single[] = {0x00800001u, 0x7F000000u, 0x33800000u, 0x34000000u, 0x3E9A2099u};
  const std::uint64_t dbl[] = {0x00100000000F383Cull, 0x7FEFFFFFFFBE12CAull, 0x3CA0000000000002ull,
                               0x3CB0000000000002ull, 0x3FD34413509F79FFull};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(R1MACH(i)), single[i - 1]) << i;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(D1MACH(i)), dbl[i - 1]) << i;
  }
  EXPECT_FLOAT_EQ(R1MACH(2), 1.70141183e+38f);
  // The stored pattern lies two units in the last place above 2^-52; EXPECT_DOUBLE_EQ allows four,
  // so it still passes.
  EXPECT_DOUBLE_EQ(D1MACH(4), 2.220446049250314e-16);
  EXPECT_NEAR(D1MACH(2), 1.797693134e+308, 1e298);
}

// 6 and 0 lie just past either end of the valid range 1 to 5. EXPECT_EXIT runs each call in a
// child process, so the exit does not end the test run.
TEST(NumericalDeathTest, IndexOutsideTheTableIsASystemError) {
  EXPECT_EXIT((void)R1MACH(6), testing::ExitedWithCode(1), "");
  EXPECT_EXIT((void)D1MACH(0), testing::ExitedWithCode(1), "");
}

TEST(Numerical, ZeroinFindsRoots) {
  int calls = 0;
  const double r = ZEROIN(0.0, 2.0, [&](double x) { ++calls; return x * x - 2.0; }, 1e-10);
  EXPECT_NEAR(r, std::sqrt(2.0), 2e-10);
  // Bisection alone would need about 34 halvings to bring an interval of 2 down to 1e-10, so this
  // limit demands faster convergence.
  EXPECT_LT(calls, 20);
  // A root at the end of the interval is returned at once.
  calls = 0;
  EXPECT_EQ(ZEROIN(1.0, 3.0, [&](double x) { ++calls; return x - 3.0; }, 1e-6), 3.0);
  // Only the two end points may be evaluated: f(1) = -2 and f(3) = 0.
  EXPECT_EQ(calls, 2);
  // A decreasing function and a coarse tolerance.
  EXPECT_NEAR(ZEROIN(0.0, 4.0, [](double x) { return std::cos(x / 2.0); }, 1e-3), M_PI, 1e-3);
}

TEST(Numerical, VersionRoutinesFillTheirFields) {
  // Each field has its full width beforehand and is filled with x, so a character left unwritten
  // shows up. Short texts must be padded with blanks to that width.
  std::string name(8, 'x'), title(3, 'x'), version(6, 'x'), impl(2, 'x'), text5(1, 'x'),
      date(11, 'x');
  OMRVRS(name, title, version, impl, text5, date);
  EXPECT_EQ(name, "OMRIK   ");
  EXPECT_EQ(title, "   ");
  EXPECT_EQ(version, "5.4-05");
  EXPECT_EQ(date, "10-JUN-2004");
  std::string t2(10, 'x');
  VESVRS(name, t2, version, impl, text5, date);
  EXPECT_EQ(name, "VESTRA  ");
  EXPECT_EQ(t2, "KELM Mathe");  // cut to the field
  EXPECT_EQ(version, "5.3-09");
  EXPECT_EQ(date, "10-FEB-2004");
}

TEST(MatVec, LuPivotRule) {
  // Column (2, -2): equal magnitudes keep the first row; (1, 3, -3): the second row.
  std::vector<float> a2 = {2, -2, 1, 1};
  // Matrices are stored by column and pivots number rows from 1: the first two values of a2 are
  // its first column, and p2[0] = 1 means the first row stays.
  std::vector<int> p2(2);
  EXPECT_EQ(MXLUDC(a2, p2, 2), 0);
  EXPECT_EQ(p2[0], 1);
  std::vector<float> a3 = {1, 3, -3, 0, 1, 0, 0, 0, 1};
  std::vector<int> p3(3);
  EXPECT_EQ(MXLUDC(a3, p3, 3), 0);
  EXPECT_EQ(p3[0], 2);
}

TEST(MatVec, InverseWithRowInterchange) {
  std::vector<float> a = {0, 1, 1, 0};
  // The work array holds n(n + 2) elements: 8 for n = 2, and 15 for the 3 x 3 case below.
  std::vector<float> w(2 * 4);
  std::vector<int> piv(2);
  EXPECT_EQ(MXINVS(a, 2, a, w, piv), 0);  // result over the input
  EXPECT_EQ(a, (std::vector<float>{0, 1, 1, 0}));
  // The pivots name the original row used at each step, a permutation, not a list of successive
  // exchanges, which would read 2, 2.
  EXPECT_EQ(piv, (std::vector<int>{2, 1}));

  // A general 3 x 3 matrix: A * inv(A) = I.
  const std::vector<float> m = {4, 2, 1, -1, 3, 0.5f, 2, -2, 5};
  std::vector<float> inv(9), w3(15), prod(9);
  std::vector<int> p3(3);
  ASSERT_EQ(MXINVS(m, 3, inv, w3, p3), 0);
  MXMULT(m, inv, prod, 3, 3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(prod[i + 3 * j], i == j ? 1.0f : 0.0f, 1e-6f);
}

TEST(MatVec, SingularAndEmpty) {
  std::vector<float> zero_col = {1, 2, 0, 0};
  std::vector<float> inv(4), w(8);
  std::vector<int> piv(2);
  EXPECT_EQ(MXINVS(zero_col, 2, inv, w, piv), -2);
  // The determinant, 1e-60, underflows to zero in single precision, yet the matrix is regular; a
  // singularity test on the determinant or on a fixed small threshold would wrongly refuse it.
  std::vector<float> tiny = {1e-30f, 0, 0, 1e-30f};
  EXPECT_EQ(MXINVS(tiny, 2, inv, w, piv), 0);
  EXPECT_FLOAT_EQ(inv[0], 1e30f);
  std::vector<float> x(1), b(1);
  EXPECT_EQ(MXINVS(tiny, 0, inv, w, piv), -1);
  EXPECT_EQ(MXLUDC(tiny, piv, 0), -1);
  EXPECT_EQ(MXLUSL(tiny, piv, 0, x, b), -1);
}

TEST(MatVec, SolutionStandsInPivotOrder) {
  std::vector<float> a = {1, 3, 2, 4};  // rows (1, 2) and (3, 4)
  std::vector<int> piv(2);
  ASSERT_EQ(MXLUDC(a, piv, 2), 0);
  std::vector<float> x(2);
  const std::vector<float> b = {5, 11};  // x = (1, 2)
  ASSERT_EQ(MXLUSL(a, piv, 2, x, b), 0);
  // Component k of the solution stands at x[piv[k] - 1]. Column (1, 3) makes row 2 the first
  // pivot, so piv = (2, 1) and x holds (2, 1) for the solution (1, 2).
  EXPECT_NEAR(x[piv[0] - 1], 1.0f, 1e-6f);
  EXPECT_NEAR(x[piv[1] - 1], 2.0f, 1e-6f);
}

TEST(MatVec, SmallKernels) {
  std::vector<float> u(6, 9.0f);
  MXUNIT(u, 2, 3);
  EXPECT_EQ(u, (std::vector<float>{1, 0, 0, 1, 0, 0}));
  std::vector<float> t = {1, 2, 3, 4};
  MXTRNP(t, 2);
  EXPECT_EQ(t, (std::vector<float>{1, 3, 2, 4}));
  // Row vector times 3 x 3 matrix.
  const std::vector<float> row = {1, 2, 3};
  const std::vector<float> m = {1, 0, 0, 0, 2, 0, 1, 1, 1};
  std::vector<float> r(3);
  MXMULT(row, m, r, 1, 3, 3);
  // Stored by column, the columns of m are (1, 0, 0), (0, 2, 0) and (1, 1, 1), giving 1, 4 and 6.
  // Read by row, the same data would give 4, 7, 3.
  EXPECT_EQ(r, (std::vector<float>{1, 4, 6}));
  // With inner dimension 0 each element is an empty sum, so the earlier result must be overwritten
  // with zeros.
  MXMULT(row, m, r, 1, 0, 3);
  EXPECT_EQ(r, (std::vector<float>{0, 0, 0}));

  std::vector<float> v = {3, 4, 0};
  VECNRM(v, 3, v);
  EXPECT_EQ(v, (std::vector<float>{0.6f, 0.8f, 0}));
  std::vector<float> z = {0, 0, 0};
  // A zero vector must come back unchanged; dividing by its length would give NaN, which fails the
  // comparison.
  VECNRM(z, 3, z);
  EXPECT_EQ(z, (std::vector<float>{0, 0, 0}));
  EXPECT_FLOAT_EQ(VECDST(3, std::vector<float>{1, 2, 3}, std::vector<float>{4, 6, 3}), 5.0f);
  EXPECT_EQ(VECDST(0, v, z), 0.0f);
  std::vector<float> a = {1, 0, 0};
  // The result overwrites the first operand, so the kernel must not lose a[0] before computing the
  // third component, 1 * 1 - 0 * 0.
  VECCRS(a, std::vector<float>{0, 1, 0}, a);
  EXPECT_EQ(a, (std::vector<float>{0, 0, 1}));
}

// s and t are the positions of the closest points along p1 to p2 and q1 to q2. Status -1 covers
// parallel lines or a tolerance too large for the angle, -2 a first line without length, -3 a
// second one, -4 both or dimension 0.
TEST(MatVec, ClosestPointsOfTwoLines) {
  struct Case {
    std::vector<float> p1, p2, q1, q2;
    int n;
    float tol;
    int status;
    float s, t;
  };
  // In the third case s = 3 lies beyond p2, so the lines are unbounded and not segments; they pass
  // each other at distance 1.
  const Case cases[] = {
      {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 2, 0.01f, 0, 0.5f, 0.5f},
      {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 2, 2.0f, -1, 7, 7},
      {{0, 0, 0}, {1, 0, 0}, {3, -1, 1}, {3, 1, 1}, 3, 0.01f, 0, 3.0f, 0.5f},
      {{0, 0}, {1, 0}, {0, 1}, {2, 1}, 2, 0.0f, -1, 7, 7},
      {{1, 1}, {1, 1}, {0, 1}, {2, 1}, 2, 0.01f, -2, 7, 7},
      {{0, 0}, {1, 0}, {2, 2}, {2, 2}, 2, 0.01f, -3, 7, 7},
      {{1, 1}, {1, 1}, {2, 2}, {2, 2}, 2, 0.01f, -4, 7, 7},
      {{0, 0}, {1, 0}, {0, 1}, {2, 1}, 0, 0.01f, -4, 7, 7},
  };
  for (const Case& c : cases) {
    // The value 7 is a marker: on a nonzero status s and t must be left untouched.
    float s = 7, t = 7;
    EXPECT_EQ(VECANG(c.p1, c.p2, c.q1, c.q2, c.n, c.tol, s, t), c.status);
    EXPECT_FLOAT_EQ(s, c.s);
    EXPECT_FLOAT_EQ(t, c.t);
  }
}

}  // namespace
}  // namespace stats
