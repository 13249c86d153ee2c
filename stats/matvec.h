// Matrix and vector library (VESTRA): single-precision kernels on column-major matrices whose
// leading dimension is their row count (element (i, j) of an m-row matrix at (i-1) + (j-1)*m).
// No state, no messages; the LU routines return a status (0 done, -1 n < 1, -2 singular).
#pragma once

#include <span>
#include <string>

namespace stats {

// C = A*B with A m x k, B k x n, C m x n (C an array of its own). Nothing when m < 1; C left
// alone when n < 1; with k < 1 C becomes 0.
void MXMULT(std::span<const float> a, std::span<const float> b, std::span<float> c, int m, int k,
            int n);
// B = A, both m x n.
void MXCOPY(std::span<const float> a, std::span<float> b, int m, int n);
// A = 0 with ones on the diagonal up to min(m, n).
void MXUNIT(std::span<float> a, int m, int n);
// In-place transpose of an n x n matrix.
void MXTRNP(std::span<float> a, int n);

// LU factors with partial pivoting replace A (n x n). PIVOT(k) receives the row (from 1) of the
// stored matrix that serves as row k of the factorisation; rows are never moved.
[[nodiscard]] int MXLUDC(std::span<float> a, std::span<int> pivot, int n);
// Solves A x = B with the factors of MXLUDC; component i of x is left in X(PIVOT(i)).
[[nodiscard]] int MXLUSL(std::span<const float> a, std::span<const int> pivot, int n,
                         std::span<float> x, std::span<const float> b);
// AINV = inverse of A (n x n). W is work of n x (n + 2) reals, PIVOT of n integers. A is copied
// into W first and not read again, so AINV may be the same array as A.
[[nodiscard]] int MXINVS(std::span<const float> a, int n, std::span<float> ainv,
                         std::span<float> w, std::span<int> pivot);

// Sum of X(i)*Y(i); 0 for n < 1.
[[nodiscard]] float VECDOT(std::span<const float> x, std::span<const float> y, int n);
// Y = X / |X|; Y = X when |X| is not above 0. Y may be the same array as X.
void VECNRM(std::span<const float> x, int n, std::span<float> y);
// Euclidean distance of P and Q; 0 for n < 1.
[[nodiscard]] float VECDST(int n, std::span<const float> p, std::span<const float> q);
// C = A x B (3-vectors); C may be the same array as A or B.
void VECCRS(std::span<const float> a, std::span<const float> b, std::span<float> c);
// Closest points P1 + S (P2 - P1) and Q1 + T (Q2 - Q1) of the lines through P1, P2 and Q1, Q2
// (n coordinates each). Status 0; -1 parallel within ANGTOL (radians); -2 P1 = P2, -3 Q1 = Q2,
// -4 both. S and T are written only with status 0.
[[nodiscard]] int VECANG(std::span<const float> p1, std::span<const float> p2,
                         std::span<const float> q1, std::span<const float> q2, int n,
                         float angtol, float& s, float& t);

// Version routine (each text's size is its declared length).
void VESVRS(std::string& name, std::string& title, std::string& version, std::string& impl,
            std::string& text5, std::string& date);

}  // namespace stats
