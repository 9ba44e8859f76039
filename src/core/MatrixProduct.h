// The matrix product inline, for loops that compose many (a skeleton's bones
// every frame): the same arithmetic as MatrixMultiply, so the same bits.
#pragma once
#include "core/MathTypes.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// Row `i` of a x b (a row vector times b), each lane a[i][0] b[0][j] +
// a[i][1] b[1][j] + a[i][2] b[2][j] + a[i][3] b[3][j] added left to right.
inline void MatrixRowTimes(float* out, const float* row, const Matrix4& b) {
#if defined(__SSE2__)
  const __m128 r = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(row[0]), _mm_loadu_ps(b.m[0])),
                                                    _mm_mul_ps(_mm_set1_ps(row[1]), _mm_loadu_ps(b.m[1]))),
                                         _mm_mul_ps(_mm_set1_ps(row[2]), _mm_loadu_ps(b.m[2]))),
                              _mm_mul_ps(_mm_set1_ps(row[3]), _mm_loadu_ps(b.m[3])));
  _mm_storeu_ps(out, r);
#else
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = row[0] * b.m[0][j] + row[1] * b.m[1][j] + row[2] * b.m[2][j] + row[3] * b.m[3][j];
  for (int j = 0; j < 4; ++j) out[j] = r[j];
#endif
}

// out = a x b; out may be a or b.
inline Matrix4& MatrixProduct(Matrix4& out, const Matrix4& a, const Matrix4& b) {
#if defined(__SSE2__)
  const __m128 b0 = _mm_loadu_ps(b.m[0]), b1 = _mm_loadu_ps(b.m[1]), b2 = _mm_loadu_ps(b.m[2]),
               b3 = _mm_loadu_ps(b.m[3]);
  __m128 rows[4];
  for (int i = 0; i < 4; ++i)
    rows[i] = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(a.m[i][0]), b0), _mm_mul_ps(_mm_set1_ps(a.m[i][1]), b1)),
                   _mm_mul_ps(_mm_set1_ps(a.m[i][2]), b2)),
        _mm_mul_ps(_mm_set1_ps(a.m[i][3]), b3));
  for (int i = 0; i < 4; ++i) _mm_storeu_ps(out.m[i], rows[i]);
#else
  Matrix4 r;
  for (int i = 0; i < 4; ++i) MatrixRowTimes(r.m[i], a.m[i], b);
  out = r;
#endif
  return out;
}
