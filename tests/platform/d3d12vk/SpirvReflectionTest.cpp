/*
 * Runs ReflectSpirv and SplitSemantic against shaders compiled ahead of time and read from disk.
 * Load turns a shader file into bytes, ReflectSpirv fills a SpirvReflection or an error string
 * from them, and Find picks one descriptor out of the result by set and binding. A pixel and a
 * vertex shader cover what a good module yields, semantic splitting is checked on plain strings,
 * and the last test damages a good module in several ways and expects each to be refused with a
 * message.
 */
#include "platform/d3d12vk/SpirvReflection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <iterator>
#include <string>

namespace
{

// A file that cannot be opened marks the test as failed but still returns an empty vector, because
// gtest's ASSERT macros need a function returning void.
std::vector<std::uint8_t> Load(const std::string& name)
{
    std::ifstream file(std::string(SKYVALE_TEST_SHADER_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
}

// The result points into reflection.bindings, so it holds only while that vector lives unchanged;
// nullptr means no such descriptor.
const d3d12vk::SpirvBinding* Find(const d3d12vk::SpirvReflection& reflection, std::uint32_t set,
                                  std::uint32_t binding)
{
    for (const d3d12vk::SpirvBinding& b : reflection.bindings)
    {
        if (b.set == set && b.binding == binding)
        {
            return &b;
        }
    }
    return nullptr;
}

TEST(SpirvReflection, PixelShaderResourcesFollowTheRegisterConvention)
{
    const std::vector<std::uint8_t> code = Load("Quad_PS.cso");
    d3d12vk::SpirvReflection reflection;
    std::string error;
    ASSERT_TRUE(d3d12vk::ReflectSpirv(code.data(), code.size(), reflection, error)) << error;
    EXPECT_EQ(reflection.stage, VK_SHADER_STAGE_FRAGMENT_BIT);
    EXPECT_EQ(reflection.entryPoint, "main");

    struct Expected
    {
        std::uint32_t binding;
        VkDescriptorType type;
    };
    // Each register class has its own range in set 0: b registers keep their number, t registers
    // start at 32 and s registers at 64, so t1 becomes 33 and s1 becomes 65.
    const Expected expected[] = {
        {1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER},  // b1: the tint constants
        {32, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER}, // t0: structured buffer
        {33, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE},  // t1
        {34, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE},  // t2
        {64, VK_DESCRIPTOR_TYPE_SAMPLER},        // s0
        {65, VK_DESCRIPTOR_TYPE_SAMPLER},        // s1
    };
    // The expected bindings are distinct, so an equal count plus a successful lookup of each one
    // also rules out extras.
    EXPECT_EQ(reflection.bindings.size(), std::size(expected));
    for (const Expected& e : expected)
    {
        const d3d12vk::SpirvBinding* binding = Find(reflection, 0, e.binding);
        ASSERT_NE(binding, nullptr) << "binding " << e.binding;
        EXPECT_EQ(binding->type, e.type) << "binding " << e.binding;
        EXPECT_EQ(binding->count, 1u);
    }
    // Dereferencing without a check relies on the loop above, whose ASSERT_NE has left the test if
    // binding 33 is absent.
    EXPECT_EQ(Find(reflection, 0, 33)->viewType, VK_IMAGE_VIEW_TYPE_2D);
}

TEST(SpirvReflection, VertexInputsKeepTheirHlslSemantics)
{
    const std::vector<std::uint8_t> code = Load("Quad_VS.cso");
    d3d12vk::SpirvReflection reflection;
    std::string error;
    ASSERT_TRUE(d3d12vk::ReflectSpirv(code.data(), code.size(), reflection, error)) << error;
    EXPECT_EQ(reflection.stage, VK_SHADER_STAGE_VERTEX_BIT);
    ASSERT_EQ(reflection.inputs.size(), 2u);
    // Keying by name keeps the test independent of the order in which the inputs are reported.
    std::map<std::string, std::uint32_t> byName;
    for (const d3d12vk::SpirvInput& input : reflection.inputs)
    {
        byName[input.semanticName] = input.location;
        EXPECT_EQ(input.semanticIndex, 0u);
    }
    ASSERT_EQ(byName.count("POSITION"), 1u);
    ASSERT_EQ(byName.count("TEXCOORD"), 1u);
    EXPECT_NE(byName["POSITION"], byName["TEXCOORD"]);
    ASSERT_EQ(reflection.bindings.size(), 1u);
    EXPECT_EQ(reflection.bindings[0].type, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
}

TEST(SpirvReflection, SemanticsSplitIntoNameAndIndex)
{
    struct Case
    {
        const char* text;
        const char* name;
        std::uint32_t index;
    };
    for (const Case& c : {Case{"TEXCOORD1", "TEXCOORD", 1}, Case{"Position", "POSITION", 0},
                          Case{"COLOR12", "COLOR", 12}, Case{"", "", 0}})
    {
        std::string name;
        // Starts at a value no case expects, so a call that leaves the index unwritten fails.
        std::uint32_t index = 99;
        d3d12vk::SplitSemantic(c.text, name, index);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
    }
}

TEST(SpirvReflection, AnythingButSpirvIsRefused)
{
    const std::vector<std::uint8_t> good = Load("Quad_PS.cso");
    // The truncated and patched copies below index up to byte 23.
    ASSERT_GE(good.size(), 64u);
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back(
        {"DXBC bytecode", {'D', 'X', 'B', 'C', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}});
    // 23 bytes are not a whole number of 4-byte words.
    cases.push_back({"odd size", std::vector<std::uint8_t>(good.begin(), good.begin() + 23)});
    // A SPIR-V header is five words, so 20 bytes leave no instructions after it.
    cases.push_back({"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)});
    std::vector<std::uint8_t> zeroWord = good;
    for (std::size_t i = 20; i < 24; ++i)
    {
        zeroWord.at(i) = 0; // an instruction of zero words
    }
    cases.push_back({"zero-length instruction", zeroWord});
    std::vector<std::uint8_t> overlong = good;
    // In the little-endian file these two bytes are the high half of the first word after the
    // header, which holds the word count, so it becomes 0xFFFF, or 65535 words.
    overlong[22] = 0xFF; // the first instruction claims to run past the end
    overlong[23] = 0xFF;
    cases.push_back({"instruction past the end", overlong});
    for (const Case& c : cases)
    {
        d3d12vk::SpirvReflection reflection;
        std::string error;
        EXPECT_FALSE(d3d12vk::ReflectSpirv(c.bytes.data(), c.bytes.size(), reflection, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

} // namespace
