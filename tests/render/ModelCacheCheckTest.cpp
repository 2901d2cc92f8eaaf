/*
 * Tests FindModelCacheFault, which examines the bytes of an assimp binary cache and returns a
 * description of a fault, or nothing if the cache is sound. One test assembles tiny caches from
 * byte pieces: chunks are wrapped around their content, nested into a scene chunk and placed
 * behind a header, with one property altered per case. The other exports real models with assimp
 * and cuts the result short at many places. The sound hand-made caches are also read by assimp
 * itself, which shows that the builder follows the real format.
 */
#include "render/model/ModelCacheCheck.h"
#include "render/model/ModelImportSettings.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::byte>;

// Little-endian pieces of a cache, as assimp's writer lays them out.
void Append(Bytes& out, const void* data, std::size_t size)
{
    const auto* first = static_cast<const std::byte*>(data);
    out.insert(out.end(), first, first + size);
}
// The bytes are copied as they lie in memory, so the little-endian layout relies on a
// little-endian host.
void U32(Bytes& out, uint32_t value)
{
    Append(out, &value, 4);
}
void U16(Bytes& out, uint16_t value)
{
    Append(out, &value, 2);
}
// Strings carry a 32-bit length and no terminator: "stone" takes 4 + 5 = 9 bytes.
void Name(Bytes& out, const std::string& name)
{
    U32(out, static_cast<uint32_t>(name.size()));
    Append(out, name.data(), name.size());
}
// The size field counts the content only, not the 8 bytes of identifier and size in front of it.
Bytes Chunk(uint32_t identifier, const Bytes& content)
{
    Bytes out;
    U32(out, identifier);
    U32(out, static_cast<uint32_t>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

constexpr uint32_t kSceneChunk = 0x1239;
constexpr uint32_t kNodeChunk = 0x123c;
constexpr uint32_t kMeshChunk = 0x1237;
constexpr uint32_t kMaterialChunk = 0x123d;
constexpr uint32_t kPropertyChunk = 0x123e;

// What a hand-made cache is built from; the defaults give one node showing one triangle with one material.
struct CacheParts
{
    uint32_t major = 1;
    uint32_t minor = 0;
    uint16_t compressed = 0;
    // Levels of nodes below the root, each the only child of the one above.
    uint32_t depth = 0;
    std::string rootName = "root";
    uint32_t rootChildrenClaimed = 0; // added to the real count
    // Written into the mesh's face count as it stands. The mesh holds one face in any case, so
    // another value makes the count disagree with the bytes.
    uint32_t facesClaimed = 1;
    uint32_t nodeSizeSlack = 0; // added to the root node's size field
};

Bytes NodeChain(const CacheParts& parts)
{
    // Sizes from the innermost node out, so the chain is written in one pass.
    const auto bodySize = [](const std::string& name) { return 4 + name.size() + 64 + 12; };
    // A node's body is the name with its 4-byte length, 64 bytes of matrix and 12 bytes for three
    // counts. The root adds 4 for its mesh index, and a node with a child adds the child's 8-byte
    // chunk header and body. At depth 1 the child has 4 + 1 + 64 + 12 = 81 bytes and the root 4 +
    // 4 + 64 + 12 + 4 + 8 + 81 = 177.
    std::vector<std::size_t> sizes(parts.depth + 1);
    // Counts down because each size needs the one below it first. Testing before the decrement
    // lets the unsigned counter reach level 0 without wrapping in the body.
    for (uint32_t level = parts.depth + 1; level-- > 0;)
    {
        const std::string name = level == 0 ? parts.rootName : "n";
        sizes[level] =
            bodySize(name) + (level == 0 ? 4 : 0) + (level < parts.depth ? 8 + sizes[level + 1] : 0);
    }
    Bytes out;
    // A child is the last thing in its parent's body, so writing the nodes from the top down nests
    // them without recursion, even at 20000 levels.
    for (uint32_t level = 0; level <= parts.depth; ++level)
    {
        U32(out, kNodeChunk);
        U32(out, static_cast<uint32_t>(sizes[level] + (level == 0 ? parts.nodeSizeSlack : 0)));
        Name(out, level == 0 ? parts.rootName : "n");
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        Append(out, identity, sizeof(identity));
        // The claim raises only the count; no child bytes are written for it and the size field
        // stays true. Claiming one child at depth 0 therefore makes a reader run out of node.
        U32(out, (level < parts.depth ? 1 : 0) + (level == 0 ? parts.rootChildrenClaimed : 0));
        U32(out, level == 0 ? 1 : 0); // meshes
        U32(out, 0);                  // metadata
        if (level == 0)
        {
            U32(out, 0); // the mesh
        }
    }
    return out;
}

Bytes Mesh(const CacheParts& parts)
{
    Bytes content;
    U32(content, aiPrimitiveType_TRIANGLE);
    U32(content, 3);                  // vertices
    U32(content, parts.facesClaimed); // faces
    U32(content, 0);                  // bones
    U32(content, 0);                  // material
    U32(content, 0x1);                // positions only
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    Append(content, positions, sizeof(positions));
    // The face is a 16-bit index count followed by 16-bit indices, the width assimp uses for
    // meshes of fewer than 65536 vertices.
    U16(content, 3);
    for (uint16_t index : {0, 1, 2})
    {
        U16(content, index);
    }
    return Chunk(kMeshChunk, content);
}

Bytes Material()
{
    Bytes property;
    Name(property, "?mat.name");
    U32(property, 0); // semantic
    U32(property, 0); // index
    Bytes name;
    Name(name, "stone");
    // The value of a string property is itself a string with a length in front, so the data size
    // is 9 for "stone", not 5.
    U32(property, static_cast<uint32_t>(name.size()));
    U32(property, aiPTI_String);
    property.insert(property.end(), name.begin(), name.end());
    Bytes content;
    U32(content, 1);
    const Bytes chunk = Chunk(kPropertyChunk, property);
    content.insert(content.end(), chunk.begin(), chunk.end());
    return Chunk(kMaterialChunk, content);
}

Bytes MakeCache(const CacheParts& parts)
{
    Bytes out;
    const std::string signature = "ASSIMP.binary-dump.";
    Append(out, signature.data(), signature.size());
    // Pads the signature with zero bytes to a fixed 44, so the version fields land at the same
    // offset whatever its length.
    out.resize(44);
    U32(out, parts.major);
    U32(out, parts.minor);
    U32(out, 0); // revision
    U32(out, 0); // compile flags
    U16(out, 0); // shortened
    U16(out, parts.compressed);
    // The fields above end at byte 44 + 16 + 4 = 64; zeros fill the header up to 512, where the
    // scene chunk begins.
    out.resize(512);
    Bytes scene;
    U32(scene, 0); // flags
    // One mesh and one material, and none of the four other kinds. These counts must match the
    // parts appended below.
    for (uint32_t count : {1u, 1u, 0u, 0u, 0u, 0u})
    {
        U32(scene, count);
    }
    // The parts carry no index, so their order matters: the node tree, then the meshes, then the
    // materials.
    for (const Bytes& part : {NodeChain(parts), Mesh(parts), Material()})
    {
        scene.insert(scene.end(), part.begin(), part.end());
    }
    const Bytes chunk = Chunk(kSceneChunk, scene);
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

// The extension tells assimp which reader to use, as bytes in memory have no file name. The
// returned scene belongs to the importer and is valid only as long as it lives.
const aiScene* ReadLikeTheImport(Assimp::Importer& importer, const Bytes& cache)
{
    return importer.ReadFileFromMemory(cache.data(), cache.size(), kModelCacheReadFlags,
                                       kModelCacheExtension);
}

TEST(ModelCacheCheck, HandMadeCachesAreCheckedBeforeAssimpReadsThem)
{
    // Depth counts the levels below the root, so a depth of kModelCacheDeepestNode - 1 gives
    // kModelCacheDeepestNode levels in all, the most that pass. One more is refused.
    const struct
    {
        const char* name;
        std::function<void(CacheParts&)> change;
        const char* fault; // nullptr: the cache is sound
    } cases[] = {
        {"sound", [](CacheParts&) {}, nullptr},
        {"nodes as deep as allowed", [](CacheParts& p) { p.depth = kModelCacheDeepestNode - 1; }, nullptr},
        {"nodes one level deeper", [](CacheParts& p) { p.depth = kModelCacheDeepestNode; }, "nest deeper"},
        {"nodes thousands deep", [](CacheParts& p) { p.depth = 20000; }, "nest deeper"},
        {"other format version", [](CacheParts& p) { p.major = 2; }, "format 2.0"},
        {"compressed", [](CacheParts& p) { p.compressed = 1; }, "compressed"},
        {"name longer than assimp's strings", [](CacheParts& p) { p.rootName.assign(2000, 'x'); },
         "name is longer"},
        {"more children than bytes", [](CacheParts& p) { p.rootChildrenClaimed = 0xFFFFFFF0u; },
         "more children"},
        {"a child the node does not hold", [](CacheParts& p) { p.rootChildrenClaimed = 1; }, "ends inside"},
        {"more faces than bytes", [](CacheParts& p) { p.facesClaimed = 0x7FFFFFFFu; }, "more faces"},
        {"node larger than its content", [](CacheParts& p) { p.nodeSizeSlack = 8; },
         "larger than its content"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        CacheParts parts;
        // Applied to fresh defaults, so each faulty cache differs from the sound one in a single
        // field.
        each.change(parts);
        const Bytes cache = MakeCache(parts);
        const std::optional<std::string> fault = FindModelCacheFault(cache);
        if (each.fault == nullptr)
        {
            // The message is evaluated only when the check fails, so the empty optional is not
            // dereferenced on success.
            EXPECT_FALSE(fault) << *fault;
            // What passes the check is what assimp reads.
            Assimp::Importer importer;
            const aiScene* scene = ReadLikeTheImport(importer, cache);
            ASSERT_NE(scene, nullptr) << importer.GetErrorString();
            EXPECT_EQ(scene->mNumMeshes, 1u);
            EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 1u);
        }
        else
        {
            ASSERT_TRUE(fault);
            EXPECT_NE(fault->find(each.fault), std::string::npos) << *fault;
        }
    }
}

// The caches assimp's own writer makes of the demo's models pass, and every cut of one is refused.
TEST(ModelCacheCheck, PassesTheWritersCachesAndRefusesEveryTruncation)
{
    const std::filesystem::path models = std::filesystem::path(SKYVALE_SOURCE_DATA_DIR) / "models";
    std::size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(models))
    {
        if (entry.path().extension() != ".obj")
        {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        Assimp::Importer importer;
        ConfigureModelImporter(importer);
        const aiScene* scene = importer.ReadFile(entry.path().string(), kModelImportFlags);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        Assimp::Exporter exporter;
        const aiExportDataBlob* blob = exporter.ExportToBlob(scene, kModelCacheFormat);
        ASSERT_NE(blob, nullptr) << exporter.GetErrorString();
        const auto* first = static_cast<const std::byte*>(blob->data);
        // The blob belongs to the exporter; the copy is a plain byte vector whose prefixes can be
        // viewed below.
        const Bytes cache(first, first + blob->size);
        const std::optional<std::string> fault = FindModelCacheFault(cache);
        EXPECT_FALSE(fault) << *fault;
        ++checked;

        // Keeps the number of cuts at 257 or fewer whatever the size: 10000 bytes give a step of
        // 39 and 257 cuts. The added 1 keeps the step above zero for small caches. The first cut
        // is the empty input, and the whole cache is never among them.
        const std::size_t step = cache.size() / 257 + 1;
        for (std::size_t cut = 0; cut < cache.size(); cut += step)
        {
            EXPECT_TRUE(FindModelCacheFault(std::span(cache.data(), cut))) << "cut at " << cut;
        }
    }
    // Without this the test would pass on a folder that holds no models.
    EXPECT_GT(checked, 0u) << "no models in " << models;
}
} // namespace
