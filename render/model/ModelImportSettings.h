#pragma once

#include <assimp/Importer.hpp>
#include <assimp/mesh.h>
#include <assimp/postprocess.h>

// How models are read: the one place that holds the importer's flags and properties, so the asset checks
// read the demo's models exactly as the engine does.

// Full post-processing of a source model: left-handed triangle meshes with smooth normals, tangents, flipped
// texture coordinates and winding, merged and optimised, with bounding boxes.
inline constexpr unsigned kModelImportFlags =
    aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices | aiProcess_MakeLeftHanded |
    aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_SplitLargeMeshes |
    aiProcess_LimitBoneWeights | aiProcess_ValidateDataStructure | aiProcess_ImproveCacheLocality |
    aiProcess_RemoveRedundantMaterials | aiProcess_SortByPType | aiProcess_FindDegenerates |
    aiProcess_FindInvalidData | aiProcess_GenUVCoords | aiProcess_FindInstances | aiProcess_OptimizeMeshes |
    aiProcess_OptimizeGraph | aiProcess_FlipUVs | aiProcess_FlipWindingOrder | aiProcess_GenBoundingBoxes;
static_assert(kModelImportFlags == 0x81F79ECFu);

// The cache holds an already processed scene; only its bounding boxes, which it does not store, are rebuilt.
inline constexpr unsigned kModelCacheReadFlags = aiProcess_GenBoundingBoxes;
static_assert(kModelCacheReadFlags == 0x80000000u);

inline constexpr char kModelCacheFormat[] = "assbin";
inline constexpr char kModelCacheExtension[] = "assbin";

inline constexpr float kModelMaxSmoothingAngle = 80.0f;
// Points and lines are dropped by the primitive-type sort: the effects draw triangles only.
inline constexpr int kModelRemovedPrimitiveTypes = aiPrimitiveType_POINT | aiPrimitiveType_LINE;

// Sets the properties a source import needs; reading the cache needs none.
inline void ConfigureModelImporter(Assimp::Importer& importer)
{
    importer.SetPropertyFloat("PP_GSN_MAX_SMOOTHING_ANGLE", kModelMaxSmoothingAngle);
    importer.SetPropertyInteger("PP_SBP_REMOVE", kModelRemovedPrimitiveTypes);
}
