#include "render/model/ModelCacheCheck.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{
// The dump's chunk identifiers.
constexpr uint32_t kCameraChunk = 0x1234;
constexpr uint32_t kLightChunk = 0x1235;
constexpr uint32_t kTextureChunk = 0x1236;
constexpr uint32_t kMeshChunk = 0x1237;
constexpr uint32_t kNodeAnimationChunk = 0x1238;
constexpr uint32_t kSceneChunk = 0x1239;
constexpr uint32_t kBoneChunk = 0x123a;
constexpr uint32_t kAnimationChunk = 0x123b;
constexpr uint32_t kNodeChunk = 0x123c;
constexpr uint32_t kMaterialChunk = 0x123d;
constexpr uint32_t kMaterialPropertyChunk = 0x123e;

// The header: a 44-byte signature text, version major and minor, revision, compile flags, two 16-bit flags
// (shortened, compressed), then the source file name, the command and padding.
constexpr std::size_t kHeaderSize = 512;
constexpr char kSignature[] = "ASSIMP.binary-dump.";
constexpr std::size_t kVersionAt = 44;
constexpr std::size_t kShortenedAt = 60;
constexpr std::size_t kCompressedAt = 62;

// assimp's strings hold 1024 bytes with their terminator.
constexpr uint32_t kLongestName = 1023;

// Mesh components: positions, normals, tangents with bitangents, then up to eight texture coordinate sets and
// eight colour sets, each set present only when the one before it is.
constexpr uint32_t kHasPositions = 0x1;
constexpr uint32_t kHasNormals = 0x2;
constexpr uint32_t kHasTangents = 0x4;
constexpr uint32_t kFirstTextureCoords = 0x100;
constexpr uint32_t kFirstColors = 0x10000;
constexpr uint32_t kSets = 8;

constexpr uint32_t kDirectionalLight = 1;
constexpr uint32_t kSpotLight = 3;

// A node's metadata value types and the bytes each is stored in; a string is a name.
enum MetadataType : uint16_t
{
    kBool,
    kInt32,
    kUint64,
    kFloat,
    kDouble,
    kString,
    kVector3,
};

struct Fault : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class CacheWalker
{
public:
    explicit CacheWalker(std::span<const std::byte> bytes) : bytes(bytes), end(bytes.size()) {}

    void Walk()
    {
        Header();
        const std::size_t outer = Open(kSceneChunk, "scene");
        Skip(4); // flags
        const uint32_t meshes = Count(8, "meshes");
        const uint32_t materials = Count(8, "materials");
        const uint32_t animations = Count(8, "animations");
        const uint32_t textures = Count(8, "textures");
        const uint32_t lights = Count(8, "lights");
        const uint32_t cameras = Count(8, "cameras");
        Nodes();
        Repeat(meshes, &CacheWalker::Mesh);
        Repeat(materials, &CacheWalker::Material);
        Repeat(animations, &CacheWalker::Animation);
        Repeat(textures, &CacheWalker::Texture);
        Repeat(lights, &CacheWalker::Light);
        Repeat(cameras, &CacheWalker::Camera);
        Close(outer, "scene");
    }

private:
    void Header()
    {
        if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kSignature, sizeof(kSignature) - 1) != 0)
        {
            throw Fault("it is not a model cache");
        }
        at = kVersionAt;
        const uint32_t major = U32();
        const uint32_t minor = U32();
        if (major != 1 || minor != 0)
        {
            throw Fault("it is of format " + std::to_string(major) + "." + std::to_string(minor) +
                        ", not 1.0");
        }
        at = kShortenedAt;
        if (U16() != 0)
        {
            throw Fault("it is a shortened dump without the model's data");
        }
        at = kCompressedAt;
        if (U16() != 0)
        {
            throw Fault("it is compressed, which the import never writes");
        }
        at = kHeaderSize;
    }

    // The node tree, depth first as it is stored, without recursion: each node's children follow its mesh
    // list, and its metadata follows its children.
    void Nodes()
    {
        struct OpenNode
        {
            std::size_t outer;
            uint32_t childrenLeft;
            uint32_t metadata;
        };
        std::vector<OpenNode> path;
        auto openNode = [this, &path]
        {
            if (path.size() == kModelCacheDeepestNode)
            {
                throw Fault("its nodes nest deeper than " + std::to_string(kModelCacheDeepestNode) +
                            " levels");
            }
            const std::size_t outer = Open(kNodeChunk, "node");
            Name();
            Skip(64); // transformation
            const uint32_t children = Count(8, "children");
            const uint32_t meshes = Count(4, "mesh references");
            const uint32_t metadata = Count(6, "metadata entries");
            Skip(uint64_t{meshes} * 4);
            path.push_back({outer, children, metadata});
        };
        openNode();
        while (!path.empty())
        {
            if (path.back().childrenLeft > 0)
            {
                --path.back().childrenLeft;
                openNode();
                continue;
            }
            for (uint32_t i = 0; i < path.back().metadata; ++i)
            {
                Metadata();
            }
            Close(path.back().outer, "node");
            path.pop_back();
        }
    }

    void Metadata()
    {
        Name();
        switch (U16())
        {
        case kBool:
            Skip(1);
            break;
        case kInt32:
        case kFloat:
            Skip(4);
            break;
        case kUint64:
        case kDouble:
            Skip(8);
            break;
        case kString:
            Name();
            break;
        case kVector3:
            Skip(12);
            break;
        default: // read as no value
            break;
        }
    }

    void Mesh()
    {
        const std::size_t outer = Open(kMeshChunk, "mesh");
        Skip(4); // primitive types
        const uint64_t vertices = U32();
        const uint32_t faces = Count(2, "faces");
        const uint32_t bones = Count(8, "bones");
        Skip(4); // material index
        const uint32_t components = U32();
        if (components & kHasPositions)
        {
            Skip(vertices * 12);
        }
        if (components & kHasNormals)
        {
            Skip(vertices * 12);
        }
        if (components & kHasTangents)
        {
            Skip(vertices * 24);
        }
        for (uint32_t set = 0; set < kSets && (components & (kFirstColors << set)); ++set)
        {
            Skip(vertices * 16);
        }
        for (uint32_t set = 0; set < kSets && (components & (kFirstTextureCoords << set)); ++set)
        {
            Skip(4 + vertices * 12);
        }
        const uint64_t indexSize = vertices < (1u << 16) ? 2 : 4;
        for (uint32_t face = 0; face < faces; ++face)
        {
            Skip(U16() * indexSize);
        }
        for (uint32_t bone = 0; bone < bones; ++bone)
        {
            const std::size_t boneOuter = Open(kBoneChunk, "bone");
            Name();
            const uint64_t weights = U32();
            Skip(64 + weights * 8);
            Close(boneOuter, "bone");
        }
        Close(outer, "mesh");
    }

    void Material()
    {
        const std::size_t outer = Open(kMaterialChunk, "material");
        const uint32_t properties = Count(8, "material properties");
        for (uint32_t i = 0; i < properties; ++i)
        {
            const std::size_t propertyOuter = Open(kMaterialPropertyChunk, "material property");
            Name();
            Skip(8); // semantic, index
            const uint64_t length = U32();
            Skip(4 + length); // type, data
            Close(propertyOuter, "material property");
        }
        Close(outer, "material");
    }

    void Animation()
    {
        const std::size_t outer = Open(kAnimationChunk, "animation");
        Name();
        Skip(16); // duration, ticks per second
        const uint32_t channels = Count(8, "animation channels");
        for (uint32_t i = 0; i < channels; ++i)
        {
            const std::size_t channelOuter = Open(kNodeAnimationChunk, "animation channel");
            Name();
            const uint64_t positions = U32();
            const uint64_t rotations = U32();
            const uint64_t scalings = U32();
            // Behaviours, then keys: a double time with three or four floats.
            Skip(8 + positions * 20 + rotations * 24 + scalings * 20);
            Close(channelOuter, "animation channel");
        }
        Close(outer, "animation");
    }

    void Texture()
    {
        const std::size_t outer = Open(kTextureChunk, "texture");
        const uint64_t width = U32();
        const uint64_t height = U32();
        Skip(8); // format hint
        Skip(height == 0 ? width : width * height * 4);
        Close(outer, "texture");
    }

    void Light()
    {
        const std::size_t outer = Open(kLightChunk, "light");
        Name();
        const uint32_t type = U32();
        Skip(36); // position, direction, up
        if (type != kDirectionalLight)
        {
            Skip(12); // attenuation
        }
        Skip(36); // colours
        if (type == kSpotLight)
        {
            Skip(8); // cone angles
        }
        Close(outer, "light");
    }

    void Camera()
    {
        const std::size_t outer = Open(kCameraChunk, "camera");
        Name();
        Skip(52); // position, look-at, up, field of view, clip planes, aspect
        Close(outer, "camera");
    }

    void Repeat(uint32_t count, void (CacheWalker::*item)())
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            (this->*item)();
        }
    }

    // Enters a chunk: its identifier must be the expected one and its size must lie inside the enclosing
    // chunk. Returns the enclosing chunk's end, for Close.
    std::size_t Open(uint32_t identifier, const char* what)
    {
        if (U32() != identifier)
        {
            throw Fault(std::string("a ") + what + " record is missing");
        }
        const uint32_t size = U32();
        Need(size, what);
        const std::size_t outer = end;
        end = at + size;
        return outer;
    }

    // Leaves a chunk, which its content must fill exactly: assimp reads on from where the content ends.
    void Close(std::size_t outer, const char* what)
    {
        if (at != end)
        {
            throw Fault(std::string("a ") + what + " record is larger than its content");
        }
        end = outer;
    }

    // A count whose items take at least itemSize bytes each: more than the chunk can hold is a lie that
    // assimp would allocate for before finding out.
    uint32_t Count(uint64_t itemSize, const char* what)
    {
        const uint32_t count = U32();
        if (count * itemSize > end - at)
        {
            throw Fault(std::string("it claims more ") + what + " than it holds");
        }
        return count;
    }

    void Name()
    {
        const uint32_t length = U32();
        if (length > kLongestName)
        {
            throw Fault("a name is longer than " + std::to_string(kLongestName) + " bytes");
        }
        Skip(length);
    }

    // The dump is little-endian, as this machine is.
    template <class Value> Value Read()
    {
        Need(sizeof(Value), "value");
        Value value;
        std::memcpy(&value, bytes.data() + at, sizeof(Value));
        at += sizeof(Value);
        return value;
    }
    uint32_t U32() { return Read<uint32_t>(); }
    uint16_t U16() { return Read<uint16_t>(); }

    void Skip(uint64_t count)
    {
        Need(count, "record");
        at += static_cast<std::size_t>(count);
    }

    void Need(uint64_t count, const char* what) const
    {
        if (count > end - at)
        {
            throw Fault(std::string("it ends inside a ") + what);
        }
    }

    std::span<const std::byte> bytes;
    std::size_t at = 0;
    std::size_t end;
};
} // namespace

std::optional<std::string> FindModelCacheFault(std::span<const std::byte> cache)
{
    try
    {
        CacheWalker(cache).Walk();
        return std::nullopt;
    }
    catch (const Fault& fault)
    {
        return fault.what();
    }
}
