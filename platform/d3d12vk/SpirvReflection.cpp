/*
 * Parses a SPIR-V binary into lookup tables and turns those tables into a shader's stage, resource
 * bindings and vertex inputs. ParseModule walks the instructions once: those before the first
 * OpFunction go to ReadDeclaration, the rest to ReadFunctionInstruction, which traces values back
 * to the variables declared earlier. ReflectModule works from the finished SpirvModule alone, so
 * one parse can serve both reflection and a rewrite. ParseSpirv and ReflectSpirv build into local
 * objects and move them out only on success. StripHlslDecorations works on raw words instead and
 * relies on the length checks the parser has already made.
 */
#include "platform/d3d12vk/SpirvReflection.h"

#include <cctype>
#include <cstring>

namespace d3d12vk
{
namespace
{

// SPIR-V opcodes, decorations and enumerants the reflection reads.
constexpr std::uint32_t kMagic = 0x07230203;
enum Op : std::uint32_t
{
    OpExtension = 10,
    OpEntryPoint = 15,
    OpTypeImage = 25,
    OpTypeSampler = 26,
    OpTypeSampledImage = 27,
    OpTypeArray = 28,
    OpTypeRuntimeArray = 29,
    OpTypeStruct = 30,
    OpTypePointer = 32,
    OpConstant = 43,
    OpFunction = 54,
    OpVariable = 59,
    OpImageTexelPointer = 60,
    OpLoad = 61,
    OpAccessChain = 65,
    OpInBoundsAccessChain = 66,
    OpPtrAccessChain = 67,
    OpDecorate = 71,
    OpCopyObject = 83,
    OpSampledImage = 86,
    OpImageRead = 98,
    OpImageWrite = 99,
    OpImage = 100,
    OpImageSparseRead = 320,
    OpDecorateId = 332,
    OpDecorateString = 5632,
    OpMemberDecorateString = 5633,
};
enum Decoration : std::uint32_t
{
    Block = 2,
    BufferBlock = 3,
    BuiltIn = 11,
    Location = 30,
    Binding = 33,
    DescriptorSet = 34,
    CounterBuffer = 5634,
    UserSemantic = 5635,
};
// In Vulkan shaders UniformConstant holds images and samplers, while Uniform and StorageBuffer
// hold buffer blocks.
enum StorageClass : std::uint32_t
{
    UniformConstant = 0,
    Input = 1,
    Uniform = 2,
    StorageBuffer = 12,
};

// Unpacks a SPIR-V literal string: four characters per word, lowest byte first, ended by a zero
// byte. The word 0x6E69616D gives "main". `count` bounds the read, so a string without a
// terminator ends with the last word given.
std::string ReadString(const std::uint32_t* words, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
    {
        for (int b = 0; b < 4; ++b)
        {
            const char c = static_cast<char>((words[i] >> (8 * b)) & 0xFF);
            if (c == 0)
            {
                return text;
            }
            text += c;
        }
    }
    return text;
}

// The number of words a literal string takes, terminator included, which tells where the operands
// after it begin. "main" takes two: four full bytes, then a word that holds the terminator.
// Without a terminator the answer is `count`, leaving no operands after the string.
std::size_t StringWords(const std::uint32_t* words, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        if ((words[i] & 0xFF000000u) == 0 || (words[i] & 0xFF0000u) == 0 || (words[i] & 0xFF00u) == 0 ||
            (words[i] & 0xFFu) == 0)
        {
            return i + 1;
        }
    }
    return count;
}

// `dim` is SPIR-V's Dim operand: 0 is 1D, 1 is 2D, 2 is 3D and 3 is Cube. 2D is served by the
// default case. 3D ignores `arrayed`, since Vulkan has no arrayed 3D view type.
VkImageViewType ViewTypeFor(std::uint32_t dim, bool arrayed)
{
    switch (dim)
    {
    case 0:
        return arrayed ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
    case 2:
        return VK_IMAGE_VIEW_TYPE_3D;
    case 3:
        return arrayed ? VK_IMAGE_VIEW_TYPE_CUBE_ARRAY : VK_IMAGE_VIEW_TYPE_CUBE;
    default:
        return arrayed ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    }
}

// One OpDecorate starting at word `at`: the decorations reflection reads, recorded against their
// target id.
void ReadDecoration(const std::uint32_t* operands, std::size_t operandCount, std::size_t at,
                    SpirvModule& module)
{
    SpirvModule::Decorations& d = module.decorations[operands[0]];
    // Word `at` holds length and opcode, at + 1 the target, at + 2 the decoration and at + 3 its
    // first literal. Without a literal, as for Block, both values are 0. Position 0 is the magic
    // number's, so a position of 0 can stand for "none".
    const std::uint32_t value = operandCount >= 3 ? operands[2] : 0;
    const std::size_t valueWord = operandCount >= 3 ? at + 3 : 0;
    switch (operands[1])
    {
    case Block:
        d.block = true;
        break;
    case BufferBlock:
        d.bufferBlock = true;
        break;
    case BuiltIn:
        d.builtIn = true;
        d.builtInKind = value;
        break;
    case Location:
        d.hasLocation = true;
        d.location = value;
        break;
    case Binding:
        d.hasBinding = true;
        d.binding = value;
        d.bindingWord = valueWord;
        break;
    case DescriptorSet:
        d.hasSet = true;
        d.set = value;
        d.setWord = valueWord;
        break;
    default:
        break;
    }
}

// One instruction before the first function. Only the first entry point counts: the shader build
// makes one per module.
void ReadDeclaration(std::uint32_t op, const std::uint32_t* operands, std::size_t operandCount,
                     std::size_t at, bool& haveEntry, SpirvModule& module)
{
    if (op == OpEntryPoint && operandCount >= 3 && !haveEntry)
    {
        haveEntry = true;
        module.executionModel = operands[0];
        module.entryPoint = ReadString(operands + 2, operandCount - 2);
        const std::size_t nameWords = StringWords(operands + 2, operandCount - 2);
        // The interface ids follow the name. With six operands and the name "main", the model, the
        // function id and two name words are skipped, and the last two ids are inserted.
        module.usedIds.insert(operands + 2 + nameWords, operands + operandCount);
    }
    else if (op == OpDecorate && operandCount >= 2)
    {
        ReadDecoration(operands, operandCount, at, module);
    }
    else if (op == OpDecorateString && operandCount >= 3 && operands[1] == UserSemantic)
    {
        // Kept as the shader spells it; SplitSemantic brings it to upper case during reflection.
        module.decorations[operands[0]].semantic = ReadString(operands + 2, operandCount - 2);
    }
    else if ((op == OpTypeImage || op == OpTypeSampler || op == OpTypeSampledImage || op == OpTypeArray ||
              op == OpTypeRuntimeArray || op == OpTypeStruct || op == OpTypePointer) &&
             operandCount >= 1)
    {
        // The result id becomes the key and is left out of the stored operands, so their indexes
        // are one lower than in the instruction. A pointer's pointee type and an image's dimension
        // are both at operands[1].
        module.types[operands[0]] = {op, std::vector<std::uint32_t>(operands + 1, operands + operandCount),
                                     at};
    }
    else if (op == OpConstant && operandCount >= 3)
    {
        // Only the first value word is kept, which is enough for the 32-bit array lengths
        // ResourceTypeOf looks up here.
        module.constants[operands[1]] = operands[2];
    }
    else if (op == OpVariable && operandCount >= 3)
    {
        // OpVariable gives the pointer type first and the result id second; Variable stores them
        // the other way round.
        module.variables.push_back({operands[1], operands[0], operands[2], at});
    }
}

// The sampled image operand's position in a sampling instruction (operands after the opcode
// word), and whether the instruction compares against a reference depth; false when `op` does
// not sample.
bool SamplingInstruction(std::uint32_t op, bool& comparison)
{
    switch (op)
    {
    case 87:  // OpImageSampleImplicitLod
    case 88:  // OpImageSampleExplicitLod
    case 91:  // OpImageSampleProjImplicitLod
    case 92:  // OpImageSampleProjExplicitLod
    case 96:  // OpImageGather
    case 105: // OpImageQueryLod
    case 305: // OpImageSparseSampleImplicitLod
    case 306: // OpImageSparseSampleExplicitLod
    case 309: // OpImageSparseSampleProjImplicitLod
    case 310: // OpImageSparseSampleProjExplicitLod
    case 313: // OpImageSparseGather
        comparison = false;
        return true;
    case 89:  // OpImageSampleDrefImplicitLod
    case 90:  // OpImageSampleDrefExplicitLod
    case 93:  // OpImageSampleProjDrefImplicitLod
    case 94:  // OpImageSampleProjDrefExplicitLod
    case 97:  // OpImageDrefGather
    case 307: // OpImageSparseSampleDrefImplicitLod
    case 308: // OpImageSparseSampleDrefExplicitLod
    case 311: // OpImageSparseSampleProjDrefImplicitLod
    case 312: // OpImageSparseSampleProjDrefExplicitLod
    case 315: // OpImageSparseDrefGather
        comparison = true;
        return true;
    default:
        return false;
    }
}

// One instruction inside a function: follows values back to the resource variable they come
// from and records what sampling and storage-image instructions do with them.
void ReadFunctionInstruction(std::uint32_t op, const std::uint32_t* operands, std::size_t operandCount,
                             std::map<std::uint32_t, std::uint32_t>& samplerOf, SpirvModule& module)
{
    // 0 is not a valid SPIR-V id, so it can mean that a value comes from no tracked variable.
    const auto originOf = [&](std::uint32_t id)
    {
        const auto found = module.origins.find(id);
        return found != module.origins.end() ? found->second : 0u;
    };
    bool comparison = false;
    if ((op == OpLoad || op == OpAccessChain || op == OpInBoundsAccessChain || op == OpPtrAccessChain ||
         op == OpCopyObject || op == OpImage) &&
        operandCount >= 3 && originOf(operands[2]) != 0)
    {
        // These instructions all have their source at operands[2], so the origin is handed on one
        // step at a time: variable, access chain result, loaded value. It relies on a definition
        // being met before its use. A source without an origin adds no entry.
        module.origins[operands[1]] = originOf(operands[2]);
    }
    else if (op == OpSampledImage && operandCount >= 4)
    {
        // The combined value counts as coming from its image, so a later OpImage on it still leads
        // to the image variable. The sampler's origin is kept apart in `samplerOf`.
        module.origins[operands[1]] = originOf(operands[2]);
        samplerOf[operands[1]] = originOf(operands[3]);
        // The entry must exist before the sampling instructions arrive, because they only update
        // results found in this map. A result that is not sampled stays at 0.
        module.sampledImageUses[operands[1]] = 0;
    }
    else if (SamplingInstruction(op, comparison) && operandCount >= 3)
    {
        const auto used = module.sampledImageUses.find(operands[2]);
        if (used != module.sampledImageUses.end())
        {
            // The bits accumulate: a result sampled both ways ends at 1 | 2 = 3, which the rewrite
            // has to tell apart from 1 and 2.
            used->second |= comparison ? SpirvModule::kComparisonSampling : SpirvModule::kPlainSampling;
        }
    }
    else if ((op == OpImageRead || op == OpImageSparseRead) && operandCount >= 3 && originOf(operands[2]))
    {
        module.imageReads.insert(originOf(operands[2]));
    }
    else if (op == OpImageWrite && operandCount >= 1 && originOf(operands[0]))
    {
        // OpImageWrite has no result type or result id, so its image is the first operand, not the
        // third as in a read.
        module.imageWrites.insert(originOf(operands[0]));
    }
    else if (op == OpImageTexelPointer && operandCount >= 3 && originOf(operands[2]))
    {
        // Image atomics work through a texel pointer, so taking one counts as atomic use of the
        // image.
        module.imageAtomics.insert(originOf(operands[2]));
    }
}

// Maps SPIR-V's execution model numbers to Vulkan stages. For a number outside 0 to 5 `stage` is
// left untouched and ReflectModule reports an error.
bool StageFor(std::uint32_t executionModel, VkShaderStageFlagBits& stage)
{
    switch (executionModel)
    {
    case 0:
        stage = VK_SHADER_STAGE_VERTEX_BIT;
        return true;
    case 1:
        stage = VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT;
        return true;
    case 2:
        stage = VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT;
        return true;
    case 3:
        stage = VK_SHADER_STAGE_GEOMETRY_BIT;
        return true;
    case 4:
        stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        return true;
    case 5:
        stage = VK_SHADER_STAGE_COMPUTE_BIT;
        return true;
    default:
        return false;
    }
}

// Built-ins such as the vertex index are supplied by the pipeline and need no vertex attribute.
// Inputs of later stages come from the stage before them, so they are not listed either.
bool IsVertexInput(const SpirvModule::Variable& variable, const SpirvModule::Decorations& d,
                   VkShaderStageFlagBits stage)
{
    return variable.storageClass == Input && stage == VK_SHADER_STAGE_VERTEX_BIT && d.hasLocation &&
           !d.builtIn;
}

// A bound resource the code uses; declared-only resources need no descriptor.
bool IsUsedResource(const SpirvModule& module, const SpirvModule::Variable& variable,
                    const SpirvModule::Decorations& d)
{
    const std::uint32_t storage = variable.storageClass;
    return (storage == UniformConstant || storage == Uniform || storage == StorageBuffer) && d.hasBinding &&
           module.usedIds.count(variable.id) != 0;
}

// The descriptor type (and for images the view type) of a resource of type `typeId`.
bool DescribeResource(const SpirvModule& module, std::uint32_t typeId, std::uint32_t storage,
                      SpirvBinding& binding, std::string& error)
{
    // at() throws for an unknown id, so `typeId` has to be a nonzero result of ResourceTypeOf,
    // which has checked that the type is in the table.
    const SpirvModule::Type& resource = module.types.at(typeId);
    if (resource.op == OpTypeImage && resource.operands.size() >= 6)
    {
        // The stored operands are sampled type, dim, depth, arrayed, multisampled, sampled and
        // format. A sampled value of 2 marks an image accessed without a sampler, which is a
        // storage image.
        const std::uint32_t dim = resource.operands[1];
        const bool arrayed = resource.operands[3] != 0;
        const bool storageImage = resource.operands[5] == 2;
        // Dim 5 is Buffer. Such a resource is bound through a buffer view, so `viewType` keeps its
        // default and carries no information.
        if (dim == 5)
        {
            binding.type = storageImage ? VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER
                                        : VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
        }
        else
        {
            binding.type = storageImage ? VK_DESCRIPTOR_TYPE_STORAGE_IMAGE : VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
            binding.viewType = ViewTypeFor(dim, arrayed);
        }
        return true;
    }
    if (resource.op == OpTypeSampler)
    {
        binding.type = VK_DESCRIPTOR_TYPE_SAMPLER;
        return true;
    }
    if (resource.op == OpTypeStruct)
    {
        // A storage buffer comes in two encodings: the StorageBuffer storage class, or the older
        // Uniform class with BufferBlock on the struct type. Testing the storage class alone would
        // turn the older form into a uniform buffer.
        binding.type = (storage == StorageBuffer || module.DecorationsOf(typeId).bufferBlock)
                           ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER
                           : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        return true;
    }
    error = "a SPIR-V resource is of a kind the layer does not bind (combined image samplers)";
    return false;
}

} // namespace

// Copies the module instruction by instruction, leaving out the ones to drop. Instruction lengths
// are taken as they are, so the code needs the nonzero, in-bounds lengths that ParseModule checks;
// a zero length would keep the loop on the same word.
std::vector<std::uint32_t> StripHlslDecorations(const void* code, std::size_t size)
{
    std::vector<std::uint32_t> words(size / 4);
    std::memcpy(words.data(), code, words.size() * 4);
    // The header's five words are kept unchanged. Its id bound stays valid because dropping
    // instructions renumbers nothing.
    std::vector<std::uint32_t> kept(words.begin(), words.begin() + 5);
    for (std::size_t at = 5; at < words.size();)
    {
        const std::uint32_t op = words[at] & 0xFFFF;
        const std::uint32_t count = words[at] >> 16;
        const std::uint32_t* operands = &words[at + 1];
        bool drop = false;
        if (op == OpExtension)
        {
            // rfind from position 0 can match only at the start, so this tests for a prefix and
            // drops each extension whose name begins with it.
            drop = ReadString(operands, count - 1).rfind("SPV_GOOGLE_", 0) == 0;
        }
        else if ((op == OpDecorateString || op == OpDecorateId) && count >= 3)
        {
            drop = operands[1] == UserSemantic || operands[1] == CounterBuffer;
        }
        else if (op == OpMemberDecorateString && count >= 4)
        {
            // The member index stands between the struct type and the decoration, so the
            // decoration is one operand later than in the branch above.
            drop = operands[2] == UserSemantic;
        }
        if (!drop)
        {
            kept.insert(kept.end(), words.begin() + static_cast<std::ptrdiff_t>(at),
                        words.begin() + static_cast<std::ptrdiff_t>(at + count));
        }
        at += count;
    }
    return kept;
}

// Walks back over the trailing digits, then upper-cases what is left. For "Color12" `digits` goes
// from 7 to 5, giving "COLOR" and 12. Without trailing digits the index is 0. The casts to
// unsigned char are needed because isdigit and toupper are undefined for negative char values.
void SplitSemantic(const std::string& semantic, std::string& name, std::uint32_t& index)
{
    std::size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1])))
    {
        --digits;
    }
    name.clear();
    for (std::size_t i = 0; i < digits; ++i)
    {
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(semantic[i])));
    }
    index = digits < semantic.size() ? static_cast<std::uint32_t>(std::stoul(semantic.substr(digits))) : 0;
}

// Ids without decorations share one static empty object, so callers can read fields without a
// test. Otherwise the reference points into the map and lasts only as long as its entry.
const SpirvModule::Decorations& SpirvModule::DecorationsOf(std::uint32_t id) const
{
    static const Decorations none;
    const auto found = decorations.find(id);
    return found != decorations.end() ? found->second : none;
}

// Goes from the variable to its pointer type, to the pointee, and through one array level. For an
// array of four textures it returns the image type's id and sets `count` to 4. An array of arrays
// yields the inner array's id, which DescribeResource then refuses.
std::uint32_t SpirvModule::ResourceTypeOf(const Variable& variable, std::uint32_t* count) const
{
    const auto pointer = types.find(variable.pointerType);
    if (pointer == types.end() || pointer->second.op != OpTypePointer || pointer->second.operands.size() < 2)
    {
        return 0;
    }
    std::uint32_t typeId = pointer->second.operands[1];
    auto type = types.find(typeId);
    if (type != types.end() && (type->second.op == OpTypeArray || type->second.op == OpTypeRuntimeArray))
    {
        if (count && type->second.op == OpTypeArray && type->second.operands.size() >= 2)
        {
            // An array's length is the id of a constant, not a literal. A length missing from
            // `constants`, such as a specialization constant, counts as 1. Runtime arrays have no
            // length and leave the caller's value alone.
            const auto length = constants.find(type->second.operands[1]);
            *count = length != constants.end() ? length->second : 1;
        }
        typeId = type->second.operands.empty() ? 0 : type->second.operands[0];
        type = types.find(typeId);
    }
    return type != types.end() ? typeId : 0;
}

// Returns null when the id is not a variable declared before the first function. The pointer goes
// into `variables`, so it is valid only while that vector is unchanged.
const SpirvModule::Variable* SpirvModule::FindVariable(std::uint32_t id) const
{
    for (const Variable& variable : variables)
    {
        if (variable.id == id)
        {
            return &variable;
        }
    }
    return nullptr;
}

// Fills `module` as it goes and can leave it half filled on failure, which is why ParseSpirv
// passes a local object.
static bool ParseModule(const void* code, std::size_t size, SpirvModule& module, std::string& error)
{
    // 20 bytes are the five header words, so the header reads further down stay in range.
    if (!code || size < 20 || size % 4 != 0)
    {
        error = "the shader is not SPIR-V (wrong size)";
        return false;
    }
    // Copying into a word vector means `code` itself needs no 4-byte alignment.
    module.words.resize(size / 4);
    std::memcpy(module.words.data(), code, size);
    const std::vector<std::uint32_t>& words = module.words;
    if (words[0] != kMagic)
    {
        error = "the shader is not SPIR-V (no SPIR-V magic number)";
        return false;
    }
    bool haveEntry = false;
    bool inFunctions = false;
    std::map<std::uint32_t, std::uint32_t> samplerOf; // OpSampledImage result -> sampler variable
    for (std::size_t at = 5; at < words.size();)
    {
        // The low half of the first word is the opcode, the high half the length in words, itself
        // included: 0x0004003B is OpVariable with four words. The check below refuses length 0,
        // which would loop forever, and a length that runs past the end.
        const std::uint32_t op = words[at] & 0xFFFF;
        const std::uint32_t count = words[at] >> 16;
        if (count == 0 || at + count > words.size())
        {
            error = "the SPIR-V module is truncated or malformed";
            return false;
        }
        const std::uint32_t* operands = &words[at + 1];
        const std::size_t operandCount = count - 1;
        if (!inFunctions && op == OpFunction)
        {
            // Module-scope variables come before the first function, so the list is complete here.
            // Each image or sampler variable starts as its own origin; buffer variables get none
            // and are not traced.
            inFunctions = true;
            for (const SpirvModule::Variable& variable : module.variables)
            {
                if (variable.storageClass == UniformConstant)
                {
                    module.origins[variable.id] = variable.id;
                }
            }
        }
        if (inFunctions)
        {
            // Literal operands go in along with ids. The set can therefore hold extra numbers, but
            // it misses no id that a function mentions.
            module.usedIds.insert(operands, operands + operandCount);
            ReadFunctionInstruction(op, operands, operandCount, samplerOf, module);
        }
        else
        {
            ReadDeclaration(op, operands, operandCount, at, haveEntry, module);
        }
        at += count;
    }
    if (!haveEntry)
    {
        error = "the SPIR-V module has no entry point";
        return false;
    }
    // Joined only after the walk, when the uses of each sampled image are complete. Several
    // sampled images can share a sampler: one with bit 1 and another with bit 2 give the sampler
    // 3.
    for (const auto& [sampledImage, sampler] : samplerOf)
    {
        if (sampler != 0)
        {
            module.samplerUses[sampler] |= module.sampledImageUses[sampledImage];
        }
    }
    return true;
}

// Reflection runs only if parsing succeeded. Clearing the result first makes it empty after a
// parse failure too, since the second call is then skipped.
bool ReflectSpirv(const void* code, std::size_t size, SpirvReflection& reflection, std::string& error)
{
    reflection = {};
    SpirvModule module;
    return ParseSpirv(code, size, module, error) && ReflectSpirv(module, reflection, error);
}

// Goes through the variables in declaration order, so bindings and inputs keep that order. On
// failure earlier entries remain in `reflection`, and ReflectSpirv discards them.
static bool ReflectModule(const SpirvModule& module, SpirvReflection& reflection, std::string& error)
{
    if (!StageFor(module.executionModel, reflection.stage))
    {
        error = "the SPIR-V entry point is of an unsupported execution model";
        return false;
    }
    reflection.entryPoint = module.entryPoint;
    for (const SpirvModule::Variable& variable : module.variables)
    {
        const SpirvModule::Decorations& d = module.DecorationsOf(variable.id);
        if (IsVertexInput(variable, d, reflection.stage))
        {
            SpirvInput input;
            input.location = d.location;
            SplitSemantic(d.semantic, input.semanticName, input.semanticIndex);
            reflection.inputs.push_back(input);
            continue;
        }
        if (!IsUsedResource(module, variable, d))
        {
            continue;
        }
        SpirvBinding binding;
        binding.variable = variable.id;
        // IsUsedResource has made sure of a binding number, but not of a set: without a
        // DescriptorSet decoration this is set 0.
        binding.set = d.set;
        binding.binding = d.binding;
        const std::uint32_t typeId = module.ResourceTypeOf(variable, &binding.count);
        if (typeId == 0)
        {
            error = "a SPIR-V resource has a type the layer does not know";
            return false;
        }
        if (!DescribeResource(module, typeId, variable.storageClass, binding, error))
        {
            return false;
        }
        if (binding.type == VK_DESCRIPTOR_TYPE_SAMPLER)
        {
            const auto use = module.samplerUses.find(variable.id);
            // 0 means that no sampling instruction could be traced to this sampler.
            binding.samplerUse = use != module.samplerUses.end() ? use->second : 0;
        }
        reflection.bindings.push_back(binding);
    }
    return true;
}

// Both read into a fresh object and hand it over only whole: a refusal leaves the caller's empty.
bool ParseSpirv(const void* code, std::size_t size, SpirvModule& module, std::string& error)
{
    SpirvModule parsed;
    const bool ok = ParseModule(code, size, parsed, error);
    module = ok ? std::move(parsed) : SpirvModule{};
    return ok;
}

bool ReflectSpirv(const SpirvModule& module, SpirvReflection& reflection, std::string& error)
{
    SpirvReflection reflected;
    const bool ok = ReflectModule(module, reflected, error);
    reflection = ok ? std::move(reflected) : SpirvReflection{};
    return ok;
}

} // namespace d3d12vk
