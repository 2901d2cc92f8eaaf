/*
 * Rewrites parsed shaders with RewriteSpirv and checks the resulting words. Parse loads a module,
 * and Rewrite transforms it and passes the output through the SPIRV-Tools validator, so each test
 * also proves its module valid for Vulkan 1.3. Instructions and HasCapability then search the raw
 * words, while the resource test reflects the output again and compares it with the places it
 * asked for. The sampler test rewrites nothing and looks only at the reflection of the parsed
 * module.
 */
#include "platform/d3d12vk/SpirvRewrite.h"

#include <spirv-tools/libspirv.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{

// Opcode numbers, matched by Instructions against the low 16 bits of an instruction's first word.
constexpr std::uint32_t kOpCapability = 17;
constexpr std::uint32_t kOpTypeImage = 25;
constexpr std::uint32_t kOpDecorate = 71;
constexpr std::uint32_t kOpISub = 130;
constexpr std::uint32_t kOpDecorateString = 5632;

d3d12vk::SpirvModule Parse(const std::string& name)
{
    std::ifstream file(std::string(SKYVALE_TEST_SHADER_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    const std::vector<char> code((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    d3d12vk::SpirvModule module;
    std::string error;
    EXPECT_TRUE(d3d12vk::ParseSpirv(code.data(), code.size(), module, error)) << name << ": " << error;
    return module;
}

// Returns an empty string for a valid module, otherwise the validator's message, or a fixed text
// if it left none. The message is copied into the string before the diagnostic that owns it is
// destroyed.
std::string Validate(const std::vector<std::uint32_t>& words)
{
    spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_3);
    spv_diagnostic diagnostic = nullptr;
    spv_const_binary_t binary{words.data(), words.size()};
    const spv_result_t result = spvValidate(context, &binary, &diagnostic);
    std::string message;
    if (result != SPV_SUCCESS)
    {
        message = diagnostic && diagnostic->error ? diagnostic->error : "invalid module";
    }
    spvDiagnosticDestroy(diagnostic);
    spvContextDestroy(context);
    return message;
}

d3d12vk::RewrittenSpirv Rewrite(const d3d12vk::SpirvModule& module, const d3d12vk::SpirvRewrite& rewrite)
{
    d3d12vk::RewrittenSpirv out;
    std::string error;
    EXPECT_TRUE(d3d12vk::RewriteSpirv(module, rewrite, out, error)) << error;
    EXPECT_EQ(Validate(out.words), "");
    return out;
}

// The instructions of `op` in a module, each as its operand words.
std::vector<std::vector<std::uint32_t>> Instructions(const std::vector<std::uint32_t>& words,
                                                     std::uint32_t op)
{
    std::vector<std::vector<std::uint32_t>> found;
    // Skips the five header words, then steps by each instruction's word count, kept in the high
    // 16 bits and including the first word. For example 0x00020011 is opcode 17 with two words, so
    // one operand is copied and the walk advances by two. A count of zero would never advance, so
    // the words must be well formed.
    for (std::size_t at = 5; at < words.size(); at += words[at] >> 16)
    {
        if ((words[at] & 0xFFFF) == op)
        {
            found.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(at + 1),
                               words.begin() + static_cast<std::ptrdiff_t>(at + (words[at] >> 16)));
        }
    }
    return found;
}

bool HasCapability(const std::vector<std::uint32_t>& words, std::uint32_t capability)
{
    for (const std::vector<std::uint32_t>& operands : Instructions(words, kOpCapability))
    {
        if (operands[0] == capability)
        {
            return true;
        }
    }
    return false;
}

TEST(SpirvRewrite, StorageImagesTakeTheViewsFormatUnlessAnAtomicNeedsTheirs)
{
    const d3d12vk::SpirvModule module = Parse("Atomics_CS.cso");
    // The empty rewrite assigns no resource a new place, leaving only the changes that
    // RewriteSpirv makes unasked.
    const d3d12vk::RewrittenSpirv out = Rewrite(module, {});
    constexpr std::uint32_t unknown = 0;
    constexpr std::uint32_t r32ui = 33;
    std::vector<std::uint32_t> formats; // of storage images, by sampled type's signedness
    for (const std::vector<std::uint32_t>& operands : Instructions(out.words, kOpTypeImage))
    {
        // OpTypeImage's operands begin with the result id, which puts Sampled at index 6 and the
        // image format at index 7.
        if (operands[6] == 2) // storage image
        {
            formats.push_back(operands[7]);
        }
    }
    ASSERT_EQ(formats.size(), 2u);
    // Searching instead of indexing keeps the check independent of the order in which the two
    // types are declared.
    EXPECT_NE(std::find(formats.begin(), formats.end(), unknown), formats.end()) << "the float4 image";
    EXPECT_NE(std::find(formats.begin(), formats.end(), r32ui), formats.end()) << "the atomic counter";
    EXPECT_TRUE(out.storageWriteWithoutFormat);
    EXPECT_TRUE(out.storageReadWithoutFormat);
    EXPECT_FALSE(out.drawParameters);
    EXPECT_TRUE(HasCapability(out.words, 56)); // StorageImageWriteWithoutFormat
    EXPECT_TRUE(HasCapability(out.words, 55)); // StorageImageReadWithoutFormat

    // A shader that only writes needs only the write capability.
    const d3d12vk::RewrittenSpirv writeOnly = Rewrite(Parse("Mips_CS.cso"), {});
    EXPECT_TRUE(writeOnly.storageWriteWithoutFormat);
    EXPECT_FALSE(writeOnly.storageReadWithoutFormat);
    EXPECT_FALSE(HasCapability(writeOnly.words, 55));
}

TEST(SpirvRewrite, InstanceIdBecomesInstanceIndexMinusBaseInstance)
{
    // Vulkan's InstanceIndex includes the draw's first instance, while SV_InstanceID counts from
    // zero. With a first instance of 5, the third instance sees 7 and must get 7 - 5 = 2. Reading
    // BaseInstance is what calls for the DrawParameters capability.
    const d3d12vk::RewrittenSpirv out = Rewrite(Parse("Instances_VS.cso"), {});
    EXPECT_TRUE(out.drawParameters);
    EXPECT_TRUE(HasCapability(out.words, 4427)); // DrawParameters
    bool baseInstance = false;
    for (const std::vector<std::uint32_t>& operands : Instructions(out.words, kOpDecorate))
    {
        // Operand 1 is the decoration, and 11 is BuiltIn. Testing it first matters because some
        // decorations carry no further operand, so operand 2 may not exist for them.
        baseInstance = baseInstance || (operands[1] == 11 && operands[2] == 4425); // BuiltIn BaseInstance
    }
    EXPECT_TRUE(baseInstance);
    // Counts the whole module, so an integer subtraction in the shader's own code would upset this
    // check too.
    EXPECT_EQ(Instructions(out.words, kOpISub).size(), 1u);
    EXPECT_TRUE(Instructions(out.words, kOpDecorateString).empty()) << "HLSL semantics stay out";

    // Shaders without SV_InstanceID are left as they are.
    EXPECT_FALSE(Rewrite(Parse("FullScreen_VS.cso"), {}).drawParameters);
}

TEST(SpirvRewrite, ResourcesMoveToTheBindingsTheLayoutGaveThem)
{
    const d3d12vk::SpirvModule module = Parse("Quad_PS.cso");
    d3d12vk::SpirvReflection before;
    std::string error;
    ASSERT_TRUE(d3d12vk::ReflectSpirv(module, before, error)) << error;
    d3d12vk::SpirvRewrite rewrite;
    std::uint32_t next = 0;
    for (const d3d12vk::SpirvBinding& binding : before.bindings)
    {
        // Hands out consecutive bindings in set 0, keyed by variable id: bindings listed as 1, 32,
        // 33 would move to 0, 1, 2.
        rewrite.resources[binding.variable] = {0, next++};
    }
    const d3d12vk::RewrittenSpirv out = Rewrite(module, rewrite);
    d3d12vk::SpirvReflection after;
    // This overload takes a size in bytes, and each SPIR-V word is four.
    ASSERT_TRUE(d3d12vk::ReflectSpirv(out.words.data(), out.words.size() * 4, after, error)) << error;
    ASSERT_EQ(after.bindings.size(), before.bindings.size());
    for (const d3d12vk::SpirvBinding& binding : after.bindings)
    {
        // Matching by variable id needs the rewrite to keep the ids; an id that was not in the
        // original module makes at() throw.
        const d3d12vk::SpirvRewrite::Place& place = rewrite.resources.at(binding.variable);
        EXPECT_EQ(binding.set, place.set);
        EXPECT_EQ(binding.binding, place.binding);
    }
}

TEST(SpirvRewrite, SamplersAreKnownByHowTheyAreRead)
{
    // SPIR-V declares both kinds of sampler with the same type, so the difference can only come
    // from the instructions that sample through them.
    const d3d12vk::SpirvModule module = Parse("Quad_PS.cso");
    d3d12vk::SpirvReflection reflection;
    std::string error;
    ASSERT_TRUE(d3d12vk::ReflectSpirv(module, reflection, error)) << error;
    std::map<std::uint32_t, std::uint32_t> useByBinding;
    for (const d3d12vk::SpirvBinding& binding : reflection.bindings)
    {
        if (binding.type == VK_DESCRIPTOR_TYPE_SAMPLER)
        {
            useByBinding[binding.binding] = binding.samplerUse;
        }
    }
    EXPECT_EQ(useByBinding[64], d3d12vk::SpirvModule::kPlainSampling);      // s0: Sample
    EXPECT_EQ(useByBinding[65], d3d12vk::SpirvModule::kComparisonSampling); // s1: SampleCmpLevelZero
}

} // namespace
