/*
 * Measures the math library's matrix, vector and bounding volume operations one at a time. The
 * small cases pass their input and result through DoNotOptimize, which keeps the compiler from
 * working the answer out once or dropping it. The two containment cases share one frustum, one box
 * grid and one counting loop, so their times differ only by the tester, and their counters should
 * agree.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "math/Bounding.h"
#include "math/FrustumCuller.h"
#include "math/MathUtil.h"
#include "math/Matrix.h"

namespace
{
// Scales, then rotates, then moves. The seed changes the first angle and the x offset: seed 2
// gives 0.6 and 2.
Mat4 SampleMatrix(float seed)
{
    return MatrixScaling(1.5f, 2.0f, 0.5f) * MatrixRotationRollPitchYaw(0.3f * seed, 1.1f, -0.4f) *
           MatrixTranslation(seed, -2.0f, 7.0f);
}

void MatrixMultiply(benchmark::State& state)
{
    // Not const, since DoNotOptimize has to make the compiler assume a new value on each pass.
    Mat4 a = SampleMatrix(1.0f);
    const Mat4 b = SampleMatrix(2.0f);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        Mat4 product = a * b;
        benchmark::DoNotOptimize(product);
    }
}
BENCHMARK(MatrixMultiply);

void MatrixInverse(benchmark::State& state)
{
    // The projection makes the last column differ from 0, 0, 0, 1, so a shortcut for affine
    // matrices would give a wrong inverse.
    Mat4 m = SampleMatrix(3.0f) * MatrixPerspectiveFovLH(kPi / 3.0f, 16.0f / 9.0f, 0.1f, 100.0f);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(m);
        Mat4 inverse = Inverse(m);
        benchmark::DoNotOptimize(inverse);
    }
}
BENCHMARK(MatrixInverse);

void VectorTransformCoord(benchmark::State& state)
{
    const Mat4 m = SampleMatrix(4.0f);
    Vec3 v{1.0f, 2.0f, 3.0f};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(v);
        Vec3 out = TransformCoord(v, m);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(VectorTransformCoord);

// A camera frustum against a grid of boxes, as the per-frame instance culling does: a mix of boxes inside,
// outside and crossing the planes.
BoundingFrustum CameraFrustum()
{
    // The frustum made from the projection sits at the origin; this turns it in place first and
    // then moves it to the camera's position.
    const Mat4 world = MatrixRotationY(0.4f) * MatrixTranslation(0.0f, 2.0f, -30.0f);
    return BoundingFrustum::CreateFromMatrix(MatrixPerspectiveFovLH(kPi / 4.0f, 16.0f / 9.0f, 0.1f, 100.0f))
        .Transform(world);
}

std::vector<BoundingBox> BoxGrid()
{
    std::vector<BoundingBox> boxes;
    // Gives 32 x 32 = 1024 boxes with centres from -64 to 60 on x and z.
    for (int x = -16; x < 16; ++x)
    {
        for (int z = -16; z < 16; ++z)
        {
            boxes.push_back(BoundingBox{{x * 4.0f, 0.0f, z * 4.0f}, {1.0f, 1.0f, 1.0f}});
        }
    }
    return boxes;
}

// Tester needs a Contains(box) whose result casts to 0, 1 or 2, in the order of the counters
// below; another value would index past counts.
template <typename Tester> void CountContainment(benchmark::State& state, const Tester& tester)
{
    const std::vector<BoundingBox> boxes = BoxGrid();
    int64_t counts[3] = {0, 0, 0};
    for (auto _ : state)
    {
        for (const BoundingBox& box : boxes)
        {
            ++counts[static_cast<int>(tester.Contains(box))];
        }
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
    // The counts add up over the passes, so they are divided by the number of passes; the three
    // counters then sum to 1024. A double keeps the fractions.
    const double perPass = static_cast<double>(state.iterations());
    state.counters["disjoint"] = counts[0] / perPass;
    state.counters["intersects"] = counts[1] / perPass;
    state.counters["contains"] = counts[2] / perPass;
}

// One box per op: the frustum's planes are rebuilt for every box.
void FrustumContainsBox(benchmark::State& state)
{
    CountContainment(state, CameraFrustum());
}
BENCHMARK(FrustumContainsBox);

// One box per op with the planes prepared once per frame.
void FrustumCullerContainsBox(benchmark::State& state)
{
    // The culler is built as an argument, before the timed loop starts, so preparing it is not
    // part of the result.
    CountContainment(state, FrustumCuller(CameraFrustum()));
}
BENCHMARK(FrustumCullerContainsBox);

void BoxTransform(benchmark::State& state)
{
    const Mat4 m = SampleMatrix(5.0f);
    BoundingBox box{{1.0f, 2.0f, 3.0f}, {0.5f, 1.0f, 2.0f}};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(box);
        BoundingBox out = box.Transform(m);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BoxTransform);
} // namespace
