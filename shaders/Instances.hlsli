// "gInstanceData" and "gInstanceIndexData" (render/InstanceRecords.h).
#ifndef INSTANCES_HLSLI
#define INSTANCES_HLSLI

struct InstanceData
{
    row_major float4x4 ModelTransposed; // transposed: mul(ModelTransposed, p) is p × model
    row_major float4x4 InverseModel;    // as is: mul(InverseModel, n) is n × inverse-transpose of model
    row_major float4x4 Identity;
};

// Scalars rather than a uint3, whose 16-byte alignment would double the record.
struct InstanceIndex
{
    uint Index;
    uint Padding0;
    uint Padding1;
    uint Padding2;
};

StructuredBuffer<InstanceData> gInstanceData : register(t0, space1);
StructuredBuffer<InstanceIndex> gInstanceIndexData : register(t1, space1);

#endif
