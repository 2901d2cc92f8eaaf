/*
 * Builds, multiplies, inverts and splits row-vector matrices and applies them to points,
 * directions and four-component vectors. Matrix products and all three transforms run through one
 * SSE row-times-matrix helper, while the determinant and the inverse share one set of 2×2 minors.
 * Rotations about a free axis go through the quaternion code, and Decompose goes the other way,
 * cleaning up the rows until they form a pure rotation before it asks for a quaternion. Nothing is
 * kept between calls; degenerate input is answered with a usable fallback, mostly the identity.
 */
#include "math/Matrix.h"

#include "math/MathUtil.h"

#include <cmath>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace
{
// Reads x, y, z, w as one register, so Vec4 must keep them contiguous in that order. The aligned
// load also needs a 16-byte aligned address, and so does the store below.
__m128 Load(const Vec4& v)
{
    return _mm_load_ps(&v.x);
}

void Store(Vec4& v, __m128 value)
{
    _mm_store_ps(&v.x, value);
}

// Row vector × matrix: v.x r0 + v.y r1 + v.z r2 + v.w r3.
__m128 RowTimes(__m128 v, const Mat4& m)
{
    // Each component is spread over all four lanes, so every lane then works out one column of the
    // result.
    const __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 w = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 xy = _mm_add_ps(_mm_mul_ps(x, Load(m.r[0])), _mm_mul_ps(y, Load(m.r[1])));
    const __m128 zw = _mm_add_ps(_mm_mul_ps(z, Load(m.r[2])), _mm_mul_ps(w, Load(m.r[3])));
    return _mm_add_ps(xy, zw);
}

Mat4 Rows(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3)
{
    Mat4 m;
    m.r[0] = r0;
    m.r[1] = r1;
    m.r[2] = r2;
    m.r[3] = r3;
    return m;
}

bool Finite(float v)
{
    return std::isfinite(v);
}

// The 2×2 minors of the lower two rows and of the upper two rows shared by the determinant and the inverse.
struct Minors
{
    // Rows 0 and 1. The index names the column pair: 0 = xy, 1 = xz, 2 = xw, 3 = yz, 4 = yw, 5 =
    // zw.
    float s[6];
    // Rows 2 and 3 with the same numbering, so s[i] and c[5 - i] together cover all four columns.
    float c[6];
};

Minors ComputeMinors(const Mat4& m)
{
    const Vec4& a = m.r[0];
    const Vec4& b = m.r[1];
    const Vec4& c = m.r[2];
    const Vec4& d = m.r[3];
    Minors k;
    k.s[0] = a.x * b.y - b.x * a.y;
    k.s[1] = a.x * b.z - b.x * a.z;
    k.s[2] = a.x * b.w - b.x * a.w;
    k.s[3] = a.y * b.z - b.y * a.z;
    k.s[4] = a.y * b.w - b.y * a.w;
    k.s[5] = a.z * b.w - b.z * a.w;
    k.c[5] = c.z * d.w - d.z * c.w;
    k.c[4] = c.y * d.w - d.y * c.w;
    k.c[3] = c.y * d.z - d.y * c.z;
    k.c[2] = c.x * d.w - d.x * c.w;
    k.c[1] = c.x * d.z - d.x * c.z;
    k.c[0] = c.x * d.y - d.x * c.y;
    return k;
}

float DeterminantOf(const Minors& k)
{
    // Laplace expansion over the row pairs: each upper minor times the lower minor of the other
    // two columns. For diag(2, 3, 4, 5) only s[0] = 6 and c[5] = 20 remain, giving 120.
    return k.s[0] * k.c[5] - k.s[1] * k.c[4] + k.s[2] * k.c[3] + k.s[3] * k.c[2] - k.s[4] * k.c[1] +
           k.s[5] * k.c[0];
}
} // namespace

// The row must be 0 to 3, as it indexes r directly; a column other than 0, 1 or 2 selects w.
float& Mat4::operator()(int row, int col)
{
    Vec4& v = r[row];
    switch (col)
    {
    case 0:
        return v.x;
    case 1:
        return v.y;
    case 2:
        return v.z;
    default:
        return v.w;
    }
}

float Mat4::operator()(int row, int col) const
{
    const Vec4& v = r[row];
    switch (col)
    {
    case 0:
        return v.x;
    case 1:
        return v.y;
    case 2:
        return v.z;
    default:
        return v.w;
    }
}

Mat4 Mat4::Identity()
{
    return Rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
}

Mat4 operator*(const Mat4& a, const Mat4& b)
{
    Mat4 out;
    for (int i = 0; i < 4; ++i)
    {
        // Row i of the product depends only on row i of a and the whole of b. Writing to a
        // separate matrix keeps both inputs intact while they are still being read.
        Store(out.r[i], RowTimes(Load(a.r[i]), b));
    }
    return out;
}

bool operator==(const Mat4& a, const Mat4& b)
{
    return a.r[0] == b.r[0] && a.r[1] == b.r[1] && a.r[2] == b.r[2] && a.r[3] == b.r[3];
}

Mat4 Transpose(const Mat4& m)
{
    __m128 r0 = Load(m.r[0]);
    __m128 r1 = Load(m.r[1]);
    __m128 r2 = Load(m.r[2]);
    __m128 r3 = Load(m.r[3]);
    // The macro overwrites its four arguments, which is why the rows are held in non-const locals.
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    Mat4 out;
    Store(out.r[0], r0);
    Store(out.r[1], r1);
    Store(out.r[2], r2);
    Store(out.r[3], r3);
    return out;
}

float Determinant(const Mat4& m)
{
    return DeterminantOf(ComputeMinors(m));
}

Mat4 Inverse(const Mat4& m, float* determinant)
{
    const Minors k = ComputeMinors(m);
    const float det = DeterminantOf(k);
    if (determinant)
    {
        *determinant = det;
    }
    // The test is for exactly zero because a small determinant can be legitimate: a uniform scale
    // of 0.001 has about 1e-9 and still inverts. The caller's determinant is already written, so
    // it can tell this identity from a real result.
    if (det == 0.0f || !Finite(det))
    {
        return Mat4::Identity();
    }
    const float inv = 1.0f / det;
    const Vec4& a = m.r[0];
    const Vec4& b = m.r[1];
    const Vec4& c = m.r[2];
    const Vec4& d = m.r[3];
    const float* s = k.s;
    // The lower minors get the name q because c already stands for row 2 here.
    const float* q = k.c;

    Mat4 out;
    // Transposed cofactors over the determinant. The first two columns pair rows b and a with the
    // lower minors, the last two pair rows d and c with the upper ones. For a scaling of (2, 4, 5)
    // the determinant is 40 and the first element is 4 × 5 / 40 = 0.5.
    out.r[0] = {(b.y * q[5] - b.z * q[4] + b.w * q[3]) * inv, (-a.y * q[5] + a.z * q[4] - a.w * q[3]) * inv,
                (d.y * s[5] - d.z * s[4] + d.w * s[3]) * inv, (-c.y * s[5] + c.z * s[4] - c.w * s[3]) * inv};
    out.r[1] = {(-b.x * q[5] + b.z * q[2] - b.w * q[1]) * inv, (a.x * q[5] - a.z * q[2] + a.w * q[1]) * inv,
                (-d.x * s[5] + d.z * s[2] - d.w * s[1]) * inv, (c.x * s[5] - c.z * s[2] + c.w * s[1]) * inv};
    out.r[2] = {(b.x * q[4] - b.y * q[2] + b.w * q[0]) * inv, (-a.x * q[4] + a.y * q[2] - a.w * q[0]) * inv,
                (d.x * s[4] - d.y * s[2] + d.w * s[0]) * inv, (-c.x * s[4] + c.y * s[2] - c.w * s[0]) * inv};
    out.r[3] = {(-b.x * q[3] + b.y * q[1] - b.z * q[0]) * inv, (a.x * q[3] - a.y * q[1] + a.z * q[0]) * inv,
                (-d.x * s[3] + d.y * s[1] - d.z * s[0]) * inv, (c.x * s[3] - c.y * s[1] + c.z * s[0]) * inv};
    return out;
}

Mat4 MatrixTranslation(float x, float y, float z)
{
    return Rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1});
}

Mat4 MatrixTranslation(const Vec3& t)
{
    return MatrixTranslation(t.x, t.y, t.z);
}

Mat4 MatrixScaling(float x, float y, float z)
{
    return Rows({x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}, {0, 0, 0, 1});
}

Mat4 MatrixScaling(const Vec3& s)
{
    return MatrixScaling(s.x, s.y, s.z);
}

Mat4 MatrixRotationX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Each row is the image of an axis: a quarter turn takes +y (row 1) to +z.
    return Rows({1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1});
}

Mat4 MatrixRotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // A quarter turn takes +z to +x, which puts the minus sign in row 0 instead of the lower row.
    return Rows({c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1});
}

Mat4 MatrixRotationZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Rows({c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
}

Mat4 MatrixRotationAxis(const Vec3& axis, float angle)
{
    return MatrixRotationQuaternion(QuaternionRotationAxis(axis, angle));
}

// Row 2 is where +z ends up: roll does not affect it, and a small positive pitch tips it towards
// −y.
Mat4 MatrixRotationRollPitchYaw(float pitch, float yaw, float roll)
{
    const float cp = std::cos(pitch);
    const float sp = std::sin(pitch);
    const float cy = std::cos(yaw);
    const float sy = std::sin(yaw);
    const float cr = std::cos(roll);
    const float sr = std::sin(roll);
    // Rz(roll) × Rx(pitch) × Ry(yaw) multiplied out.
    return Rows({cr * cy + sr * sp * sy, sr * cp, sr * sp * cy - cr * sy, 0},
                {cr * sp * sy - sr * cy, cr * cp, sr * sy + cr * sp * cy, 0}, {cp * sy, -sp, cp * cy, 0},
                {0, 0, 0, 1});
}

// Expects a unit quaternion; another length distorts the matrix instead of scaling it evenly. For
// (0, 0, 0.7071, 0.7071), zz and wz are 0.5, so row 0 becomes (0, 1, 0), the same quarter turn as
// MatrixRotationZ.
Mat4 MatrixRotationQuaternion(const Quat& q)
{
    const float xx = q.x * q.x;
    const float yy = q.y * q.y;
    const float zz = q.z * q.z;
    const float xy = q.x * q.y;
    const float xz = q.x * q.z;
    const float yz = q.y * q.z;
    const float wx = q.w * q.x;
    const float wy = q.w * q.y;
    const float wz = q.w * q.z;
    return Rows({1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0},
                {2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx), 0},
                {2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0}, {0, 0, 0, 1});
}

Mat4 MatrixPerspectiveFovLH(float fovY, float aspect, float nearZ, float farZ)
{
    // nearZ may be larger than farZ; nearZ still maps to depth 0 and farZ to 1.
    const bool valid = Finite(fovY) && fovY > 0.0f && fovY < kPi && Finite(aspect) && aspect > 0.0f &&
                       Finite(nearZ) && Finite(farZ) && nearZ > 0.0f && farZ > 0.0f && nearZ != farZ;
    if (!valid)
    {
        return Mat4::Identity();
    }
    const float half = 0.5f * fovY;
    const float yScale = std::cos(half) / std::sin(half);
    const float xScale = yScale / aspect;
    // With near 1 and far 5 the range is 1.25: z = 1 gives (1.25 − 1.25) / 1 = 0 and z = 5 gives
    // (6.25 − 1.25) / 5 = 1. The 1 in row 2 copies z into w for that divide.
    const float range = farZ / (farZ - nearZ);
    return Rows({xScale, 0, 0, 0}, {0, yScale, 0, 0}, {0, 0, range, 1}, {0, 0, -range * nearZ, 0});
}

Mat4 MatrixOrthographicOffCenterLH(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    const bool valid = Finite(left) && Finite(right) && Finite(bottom) && Finite(top) && Finite(nearZ) &&
                       Finite(farZ) && left != right && bottom != top && nearZ != farZ;
    if (!valid)
    {
        return Mat4::Identity();
    }
    // These are reciprocals of the box sizes. For left 0 and right 800, x = 0 lands on −1 and x =
    // 800 on 2 − 1 = 1. Swapped bounds are accepted and flip the axis.
    const float width = 1.0f / (right - left);
    const float height = 1.0f / (top - bottom);
    const float range = 1.0f / (farZ - nearZ);
    return Rows({2 * width, 0, 0, 0}, {0, 2 * height, 0, 0}, {0, 0, range, 0},
                {-(left + right) * width, -(top + bottom) * height, -range * nearZ, 1});
}

Mat4 MatrixLookToLH(const Vec3& eye, const Vec3& direction, const Vec3& up)
{
    Vec3 forward = Normalize3(direction);
    if (LengthSq3(forward) == 0.0f || !Finite(forward.x))
    {
        forward = {0, 0, 1};
    }
    Vec3 right = Cross3(up, forward);
    // The negated comparison is also true for NaN, which a plain <= 0 would let through.
    if (!(LengthSq3(right) > 0.0f) || !Finite(right.x))
    {
        // up is zero or parallel to the view direction: use the world axis least aligned with it.
        const Vec3 a = Abs(forward);
        // Ties favour y, then z. Looking along +y, the y test fails and z ties with x, so +z is
        // used; right becomes −x and newUp +z.
        const Vec3 fallback =
            (a.y <= a.x && a.y <= a.z) ? Vec3{0, 1, 0} : (a.z <= a.x ? Vec3{0, 0, 1} : Vec3{1, 0, 0});
        right = Cross3(fallback, forward);
    }
    right = Normalize3(right);
    // Already unit length, since forward and right are perpendicular unit vectors. It replaces an
    // up that was merely roughly upright.
    const Vec3 newUp = Cross3(forward, right);
    // The inverse of a rotation is its transpose, so the camera axes fill the columns; the dot
    // products in the last row bring eye to the origin.
    return Rows({right.x, newUp.x, forward.x, 0}, {right.y, newUp.y, forward.y, 0},
                {right.z, newUp.z, forward.z, 0},
                {-Dot3(right, eye), -Dot3(newUp, eye), -Dot3(forward, eye), 1});
}

Mat4 MatrixLookAtLH(const Vec3& eye, const Vec3& focus, const Vec3& up)
{
    // A focus equal to eye gives a zero direction, which falls back to +z.
    return MatrixLookToLH(eye, focus - eye, up);
}

bool Decompose(const Mat4& m, Vec3& scale, Quat& rotation, Vec3& translation)
{
    translation = ToVec3(m.r[3]);
    Vec3 rows[3] = {ToVec3(m.r[0]), ToVec3(m.r[1]), ToVec3(m.r[2])};
    // In S × R each scale factor multiplies a whole row of the rotation, so the row lengths are
    // the scale magnitudes.
    float s[3] = {Length3(m.r[0]), Length3(m.r[1]), Length3(m.r[2])};
    // fmax skips a NaN when the other argument is a number, so one bad row does not spoil the
    // maximum and is caught by the loop below.
    const float largest = std::fmax(s[0], std::fmax(s[1], s[2]));
    // A row this much shorter than the longest carries no direction worth trusting.
    const float tiny = largest * 1e-6f;

    int degenerate = 0;
    int missing = 0;
    for (int i = 0; i < 3; ++i)
    {
        // The <= matters for an all-zero matrix, where both sides are 0 and each row must count as
        // degenerate.
        if (!Finite(s[i]) || s[i] <= tiny)
        {
            ++degenerate;
            missing = i;
        }
    }
    if (degenerate >= 2 || !Finite(largest))
    {
        scale = {s[0], s[1], s[2]};
        rotation = Quat::Identity();
        return false;
    }
    for (int i = 0; i < 3; ++i)
    {
        // missing is still 0 when no row is degenerate, so without the first test row 0 would stay
        // unnormalised.
        if (degenerate == 0 || i != missing)
        {
            rows[i] = rows[i] / s[i];
        }
    }
    // The cyclic order keeps the handedness: for a missing row 1 it is row 2 × row 0, as z × x =
    // y. The mirror test below therefore does not fire for a rebuilt row.
    if (degenerate == 1)
    {
        // Rebuild the flattened axis from the other two so the rotation stays proper.
        rows[missing] = Normalize3(Cross3(rows[(missing + 1) % 3], rows[(missing + 2) % 3]));
    }
    // A negative triple product means the rows are mirrored, which no quaternion can express.
    // Negating both row 0 and its scale leaves S × R unchanged: a scaling of (1, −1, 1) comes out
    // as scale (−1, 1, 1) with a half turn about z.
    if (Dot3(Cross3(rows[0], rows[1]), rows[2]) < 0.0f)
    {
        s[0] = -s[0];
        rows[0] = -rows[0];
    }
    scale = {s[0], s[1], s[2]};
    const Mat4 pure = Rows(ToVec4(rows[0], 0), ToVec4(rows[1], 0), ToVec4(rows[2], 0), {0, 0, 0, 1});
    rotation = QuaternionNormalize(QuaternionRotationMatrix(pure));
    return true;
}

Vec3 TransformCoord(const Vec3& v, const Mat4& m)
{
    Vec4 out;
    // _mm_set_ps lists the highest lane first, so w leads. Its 1 lets the translation row take
    // part.
    Store(out, RowTimes(_mm_set_ps(1.0f, v.z, v.y, v.x), m));
    return Vec3{out.x, out.y, out.z} / out.w;
}

Vec3 TransformNormal(const Vec3& v, const Mat4& m)
{
    Vec4 out;
    // The 0 in w cancels the translation row. The result keeps any scale in m and is not
    // renormalised.
    Store(out, RowTimes(_mm_set_ps(0.0f, v.z, v.y, v.x), m));
    return ToVec3(out);
}

// Leaves w undivided, so the caller can still use it.
Vec4 Transform(const Vec4& v, const Mat4& m)
{
    Vec4 out;
    Store(out, RowTimes(Load(v), m));
    return out;
}
