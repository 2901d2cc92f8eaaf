#pragma once

#include "math/Bounding.h"

// A frustum's planes prepared once for testing many boxes, as the per-frame instance culling does.
// Gives exactly the results of BoundingFrustum::Contains, which builds one of these per call.
class FrustumCuller
{
public:
    explicit FrustumCuller(const BoundingFrustum& frustum);

    ContainmentType Contains(const BoundingBox& box) const;

private:
    // Plane coefficients (a x + b y + c z + d > 0 outside) as separate arrays of eight for the SIMD test:
    // near, far, right, left, top, bottom, then top and bottom again, which changes no outcome.
    alignas(16) float a_[8];
    alignas(16) float b_[8];
    alignas(16) float c_[8];
    alignas(16) float d_[8];
};
