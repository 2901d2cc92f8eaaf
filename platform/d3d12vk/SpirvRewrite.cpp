/*
 * Produces a changed copy of a parsed SPIR-V module: resources get new set and binding numbers,
 * storage images lose their declared format where possible, the instance index becomes relative to
 * the draw's first instance, and chosen samplers get a second variable for ordinary sampling.
 * Rewriter first patches literals in its own copy of the words, which moves nothing, and then
 * Splice copies that to the output and inserts instructions where SPIR-V's section order allows
 * them. The patching steps also settle the ids and capability flags that Splice writes, so they
 * must come first. RewriteSpirv hands over a result only on success.
 */
#include "platform/d3d12vk/SpirvRewrite.h"

#include <atomic>
#include <initializer_list>
#include <set>

namespace d3d12vk
{
namespace
{

enum Op : std::uint32_t
{
    OpExtension = 10,
    OpEntryPoint = 15,
    OpCapability = 17,
    OpTypeImage = 25,
    OpFunction = 54,
    OpVariable = 59,
    OpLoad = 61,
    OpAccessChain = 65,
    OpInBoundsAccessChain = 66,
    OpDecorate = 71,
    OpMemberDecorate = 72,
    OpSampledImage = 86,
    OpISub = 130,
    OpDecorateId = 332,
    OpDecorateString = 5632,
    OpMemberDecorateString = 5633,
};
constexpr std::uint32_t kBuiltInDecoration = 11;
constexpr std::uint32_t kBindingDecoration = 33;
constexpr std::uint32_t kDescriptorSetDecoration = 34;
constexpr std::uint32_t kInstanceIndex = 43;
constexpr std::uint32_t kBaseInstance = 4425;
constexpr std::uint32_t kDrawParametersCapability = 4427;
constexpr std::uint32_t kStorageImageReadWithoutFormat = 55;
constexpr std::uint32_t kStorageImageWriteWithoutFormat = 56;
constexpr std::uint32_t kInputStorage = 1;
constexpr std::uint32_t kUniformConstantStorage = 0;
constexpr std::uint32_t kVertexModel = 0;
// From SPIR-V 1.3 DrawParameters is core; before it needs its extension. From 1.4 the entry point
// lists every global variable it uses, not only inputs and outputs.
constexpr std::uint32_t kVersion13 = 0x10300;
// A version word has the major number in bits 16 to 23 and the minor in bits 8 to 15, so 0x10400
// is 1.4 and versions can be compared as plain integers.
constexpr std::uint32_t kVersion14 = 0x10400;

// Appends one instruction. Its length counts the first word too, so OpISub with four operands
// starts with (5 << 16) | 130.
void Emit(std::vector<std::uint32_t>& out, std::uint32_t op, std::initializer_list<std::uint32_t> operands)
{
    out.push_back(static_cast<std::uint32_t>((operands.size() + 1) << 16) | op);
    out.insert(out.end(), operands);
}

// Adding 4 before dividing leaves room for the terminating zero: a 4-character name takes two
// words, and a 30-character one takes eight, with two zero bytes at the end. Characters go lowest
// byte first, the order ReadString expects.
void EmitExtension(std::vector<std::uint32_t>& out, const std::string& name)
{
    std::vector<std::uint32_t> text((name.size() + 4) / 4, 0);
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        text[i / 4] |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])) << (8 * (i % 4));
    }
    out.push_back(static_cast<std::uint32_t>((text.size() + 1) << 16) | OpExtension);
    out.insert(out.end(), text.begin(), text.end());
}

// The instructions the rewrite reads have at least these many words.
bool WellFormed(std::uint32_t op, std::uint32_t count)
{
    // Parsing checks that an instruction fits in the module, not that it has the operands its
    // opcode needs. Splice reads up to word 3 of the first group and word 4 of OpSampledImage,
    // hence 4 and 5.
    switch (op)
    {
    case OpVariable:
    case OpLoad:
    case OpAccessChain:
    case OpInBoundsAccessChain:
        return count >= 4;
    case OpSampledImage:
        return count >= 5;
    default:
        return true;
    }
}

// Splice puts the new decorations right after the first instruction of this kind, which keeps them
// inside the annotation section.
bool IsAnnotation(std::uint32_t op)
{
    return op == OpDecorate || op == OpMemberDecorate || op == OpDecorateId || op == OpDecorateString ||
           op == OpMemberDecorateString;
}

// The rewrite in progress: the module's words with literals patched in place, then copied
// instruction by instruction with the additions spliced in.
std::atomic<SpirvObserver> observer{nullptr};

// `words` is the patched input and out.words the output. Positions from the parse, such as setWord
// or Type::at, fit `words` only, because splicing shifts everything after the first insertion.
class Rewriter
{
public:
    // Word 3 of the header is the id bound, which lies above every id in use, so new ids are
    // counted up from it. `module`, `rewrite` and `out` are held by reference and must outlive
    // this object.
    Rewriter(const SpirvModule& module, const SpirvRewrite& rewrite, RewrittenSpirv& out)
        : module(module), rewrite(rewrite), out(out), words(module.words), nextId(module.words[3])
    {
    }

    bool Run(std::string& error)
    {
        if (!PatchBindings(error))
        {
            return false;
        }
        // This step and the next set the flags that AddCapabilities reads while splicing.
        PatchStorageFormats();
        FindInstanceIndex();
        for (const auto& [variable, place] : rewrite.plainSamplers)
        {
            // Ids are given out now because the entry point and the decorations name the copies
            // before the variables themselves are emitted.
            copies[variable] = nextId++;
        }
        if (!Splice(error))
        {
            return false;
        }
        // Splice hands out more ids, so the new bound is known only after it.
        out.words[3] = nextId;
        // Stripping comes last because it moves words, and the positions used above refer to the
        // unstripped module.
        out.words = StripHlslDecorations(out.words.data(), out.words.size() * 4);
        return true;
    }

private:
    bool PatchBindings(std::string& error)
    {
        for (const auto& [variable, place] : rewrite.resources)
        {
            const SpirvModule::Decorations& d = module.DecorationsOf(variable);
            // A position of 0 means the decoration was absent. There is then no literal to
            // overwrite, and writing to word 0 would destroy the magic number.
            if (d.setWord == 0 || d.bindingWord == 0)
            {
                error = "a shader resource has no descriptor set and binding";
                return false;
            }
            words[d.setWord] = place.set;
            words[d.bindingWord] = place.binding;
        }
        return true;
    }

    // Sets the format of storage image types to 0, Unknown, so the shader no longer ties the image
    // view to one format. The format belongs to the type, so each decision covers all variables
    // that share it, and one atomic use keeps it for all of them.
    void PatchStorageFormats()
    {
        std::set<std::uint32_t> atomicTypes;
        for (const std::uint32_t variable : module.imageAtomics)
        {
            // Vulkan requires a declared format for image atomics.
            atomicTypes.insert(TypeOf(variable));
        }
        for (const auto& [id, type] : module.types)
        {
            // operands: sampled type, dim, depth, arrayed, multisampled, sampled, format
            if (type.op != OpTypeImage || type.operands.size() < 7 || type.operands[5] != 2 ||
                type.operands[1] == 6 || type.operands[6] == 0 || atomicTypes.count(id) != 0)
            {
                continue;
            }
            bool read = false;
            bool written = false;
            for (const std::uint32_t variable : module.imageReads)
            {
                read = read || TypeOf(variable) == id;
            }
            for (const std::uint32_t variable : module.imageWrites)
            {
                written = written || TypeOf(variable) == id;
            }
            // If formatless reads are not available, a single variable that is read keeps the
            // format for the whole type, even for variables that are only written.
            if (read && !rewrite.readWithoutFormat)
            {
                continue;
            }
            // The format is operands[6], and the stored operands start two words into the
            // instruction, after the opcode word and the result id: 2 + 6 = 8.
            words[type.at + 8] = 0;
            out.storageWriteWithoutFormat = out.storageWriteWithoutFormat || written;
            out.storageReadWithoutFormat = out.storageReadWithoutFormat || read;
        }
    }

    // 0 when the variable or its type is unknown. No type has id 0, so such a variable affects no
    // format decision.
    std::uint32_t TypeOf(std::uint32_t variableId) const
    {
        const SpirvModule::Variable* variable = module.FindVariable(variableId);
        return variable ? module.ResourceTypeOf(*variable) : 0;
    }

    // Vulkan's InstanceIndex includes the draw's first instance, while SV_InstanceID in D3D12
    // starts at 0. A vertex shader that uses it therefore gets a BaseInstance input, which Splice
    // subtracts at each direct load.
    void FindInstanceIndex()
    {
        if (module.executionModel != kVertexModel)
        {
            return;
        }
        for (const SpirvModule::Variable& variable : module.variables)
        {
            const SpirvModule::Decorations& d = module.DecorationsOf(variable.id);
            if (variable.storageClass == kInputStorage && d.builtIn && d.builtInKind == kInstanceIndex &&
                module.usedIds.count(variable.id) != 0)
            {
                // Points into the caller's module, which is const here, so the address stays valid
                // while splicing.
                instanceIndex = &variable;
                baseInstance = nextId++;
                out.drawParameters = true;
                return;
            }
        }
    }

    // Copies the patched words and makes each one-time addition as soon as the walk reaches the
    // right section. Capabilities come before extensions and extensions before everything else, so
    // both tests run before the current instruction is written.
    bool Splice(std::string& error)
    {
        out.words.assign(words.begin(), words.begin() + 5);
        bool capabilitiesAdded = false;
        bool extensionAdded = false;
        bool decorationsAdded = false;
        bool entryPointSeen = false;
        for (std::size_t at = 5; at < words.size();)
        {
            const std::uint32_t op = words[at] & 0xFFFF;
            const std::uint32_t count = words[at] >> 16;
            if (!capabilitiesAdded && op != OpCapability)
            {
                AddCapabilities();
                capabilitiesAdded = true;
            }
            if (!extensionAdded && op != OpCapability && op != OpExtension)
            {
                if (out.drawParameters && module.words[1] < kVersion13)
                {
                    EmitExtension(out.words, "SPV_KHR_shader_draw_parameters");
                }
                extensionAdded = true;
            }
            if (!WellFormed(op, count))
            {
                error = "a SPIR-V instruction is shorter than its kind allows";
                return false;
            }
            if (op == OpEntryPoint && !entryPointSeen)
            {
                entryPointSeen = true;
                // Only the first entry point is extended, the one whose model and name the
                // module's tables hold.
                CopyEntryPoint(at, count);
            }
            else if (op == OpLoad && instanceIndex && words[at + 3] == instanceIndex->id)
            {
                // %r = OpLoad %T %InstanceIndex  ->  %r = InstanceIndex - BaseInstance
                const std::uint32_t type = words[at + 1];
                const std::uint32_t index = nextId++;
                const std::uint32_t base = nextId++;
                // The subtraction takes over the original result id, so later instructions need no
                // change. With a first instance of 5, an InstanceIndex of 7 becomes 2.
                Emit(out.words, OpLoad, {type, index, instanceIndex->id});
                Emit(out.words, OpLoad, {type, base, baseInstance});
                Emit(out.words, OpISub, {type, words[at + 2], index, base});
            }
            else if (op == OpSampledImage && !SplicePlainSampler(at, count, error))
            {
                return false;
            }
            else if (op != OpSampledImage)
            {
                // An OpSampledImage that gets this far was already written by SplicePlainSampler,
                // so copying it here would define its result twice.
                Copy(at, count);
            }
            if (op == OpLoad || op == OpAccessChain || op == OpInBoundsAccessChain)
            {
                // Stores the position in `words`, not in the output. SplicePlainSampler uses it to
                // find how a sampler value was loaded, so the entry must be made before the walk
                // moves on.
                pointerDefinitions[words[at + 2]] = at;
            }
            if (IsAnnotation(op) && !decorationsAdded)
            {
                AddDecorations();
                decorationsAdded = true;
            }
            if (op == OpVariable)
            {
                // The new variable follows the one it is modelled on, so its pointer type is
                // already declared. Variables inside functions come by here too, but match neither
                // id.
                AddVariablesAfter(words[at + 2]);
            }
            at += count;
        }
        return true;
    }

    void Copy(std::size_t at, std::uint32_t count)
    {
        out.words.insert(out.words.end(), words.begin() + static_cast<std::ptrdiff_t>(at),
                         words.begin() + static_cast<std::ptrdiff_t>(at + count));
    }

    void AddCapabilities()
    {
        // Collects the capabilities already declared, so that none is emitted a second time. They
        // stand together at the start, so the scan ends at the first other instruction.
        std::set<std::uint32_t> present;
        for (std::size_t at = 5; at < words.size() && (words[at] & 0xFFFF) == OpCapability;
             at += words[at] >> 16)
        {
            present.insert(words[at + 1]);
        }
        const auto add = [&](bool needed, std::uint32_t capability)
        {
            if (needed && present.count(capability) == 0)
            {
                Emit(out.words, OpCapability, {capability});
            }
        };
        add(out.drawParameters, kDrawParametersCapability);
        add(out.storageWriteWithoutFormat, kStorageImageWriteWithoutFormat);
        add(out.storageReadWithoutFormat, kStorageImageReadWithoutFormat);
    }

    // The entry point's interface gains the new BaseInstance input and, from SPIR-V 1.4, the
    // sampler copies.
    void CopyEntryPoint(std::size_t at, std::uint32_t count)
    {
        std::vector<std::uint32_t> added;
        if (instanceIndex)
        {
            added.push_back(baseInstance);
        }
        if (module.words[1] >= kVersion14)
        {
            for (const auto& [variable, copy] : copies)
            {
                added.push_back(copy);
            }
        }
        // The length in the first word must grow with the list: seven words and one added id give
        // 8 << 16.
        out.words.push_back(static_cast<std::uint32_t>((count + added.size()) << 16) | OpEntryPoint);
        out.words.insert(out.words.end(), words.begin() + static_cast<std::ptrdiff_t>(at + 1),
                         words.begin() + static_cast<std::ptrdiff_t>(at + count));
        out.words.insert(out.words.end(), added.begin(), added.end());
    }

    void AddDecorations()
    {
        if (instanceIndex)
        {
            Emit(out.words, OpDecorate, {baseInstance, kBuiltInDecoration, kBaseInstance});
        }
        for (const auto& [variable, copy] : copies)
        {
            // `copies` was filled from plainSamplers, so at() finds an entry for each key.
            const SpirvRewrite::Place& place = rewrite.plainSamplers.at(variable);
            Emit(out.words, OpDecorate, {copy, kDescriptorSetDecoration, place.set});
            Emit(out.words, OpDecorate, {copy, kBindingDecoration, place.binding});
        }
    }

    void AddVariablesAfter(std::uint32_t variable)
    {
        if (instanceIndex && variable == instanceIndex->id)
        {
            // BaseInstance reuses the pointer type of InstanceIndex, so both loads give values of
            // the same type for the subtraction.
            Emit(out.words, OpVariable, {instanceIndex->pointerType, baseInstance, kInputStorage});
        }
        const auto copy = copies.find(variable);
        if (copy != copies.end())
        {
            const SpirvModule::Variable* original = module.FindVariable(variable);
            // Sharing the original's pointer type makes the copy an array of the same size if the
            // original is one, so the same indexes work on both.
            Emit(out.words, OpVariable, {original->pointerType, copy->second, kUniformConstantStorage});
        }
    }

    // An OpSampledImage whose sampler is read both ways: when its result only samples ordinarily,
    // the sampler is loaded again, the same way, from the plain copy.
    bool SplicePlainSampler(std::size_t at, std::uint32_t count, std::string& error)
    {
        const std::uint32_t result = words[at + 2];
        const std::uint32_t samplerValue = words[at + 4];
        const auto origin = module.origins.find(samplerValue);
        const auto copy = origin != module.origins.end() ? copies.find(origin->second) : copies.end();
        const auto uses = module.sampledImageUses.find(result);
        // Without a copy for this sampler, or when the result is not used for ordinary sampling
        // alone, the instruction can stay on the original variable.
        if (copy == copies.end() || uses == module.sampledImageUses.end() ||
            uses->second != SpirvModule::kPlainSampling)
        {
            if (copy != copies.end() && uses != module.sampledImageUses.end() &&
                uses->second == (SpirvModule::kPlainSampling | SpirvModule::kComparisonSampling))
            {
                // Both kinds of sampling go through one result id here, and that id can combine
                // the image with only one sampler, so the two uses cannot be separated.
                error = "one sampled image is read by both ordinary and depth-comparison sampling";
                return false;
            }
            Copy(at, count);
            return true;
        }
        const auto load = pointerDefinitions.find(samplerValue);
        // The load is needed for its type and pointer. A sampler value that came another way, for
        // example through OpCopyObject, is in `origins` but has no load recorded here.
        if (load == pointerDefinitions.end() || (words[load->second] & 0xFFFF) != OpLoad)
        {
            error = "a sampler read both ways is not loaded directly from its variable";
            return false;
        }
        const std::uint32_t samplerType = words[load->second + 1];
        const std::uint32_t pointer = words[load->second + 3];
        std::uint32_t copyPointer = copy->second;
        // A plain sampler is loaded straight from its variable, and the copy's id can take that
        // place. Any other pointer must be one access chain starting at the variable, as for an
        // element of a sampler array.
        if (pointer != copy->first)
        {
            const auto chain = pointerDefinitions.find(pointer);
            const std::uint32_t chainOp =
                chain != pointerDefinitions.end() ? words[chain->second] & 0xFFFF : 0;
            if ((chainOp != OpAccessChain && chainOp != OpInBoundsAccessChain) ||
                words[chain->second + 3] != copy->first)
            {
                error = "a sampler read both ways is reached through more than one array index step";
                return false;
            }
            // The same access chain, from the copy.
            const std::size_t chainAt = chain->second;
            const std::uint32_t chainCount = words[chainAt] >> 16;
            copyPointer = nextId++;
            // The opcode word can be reused because the operand count is the same. Only the result
            // and the base change: a five-word chain gets four words written here and its single
            // index copied from word 4.
            out.words.push_back(words[chainAt]);
            out.words.push_back(words[chainAt + 1]);
            out.words.push_back(copyPointer);
            out.words.push_back(copy->second);
            out.words.insert(out.words.end(), words.begin() + static_cast<std::ptrdiff_t>(chainAt + 4),
                             words.begin() + static_cast<std::ptrdiff_t>(chainAt + chainCount));
        }
        const std::uint32_t plainSampler = nextId++;
        Emit(out.words, OpLoad, {samplerType, plainSampler, copyPointer});
        // The result id and the image stay the same, so the sampling instructions that follow need
        // no change and only their sampler differs.
        Emit(out.words, OpSampledImage, {words[at + 1], result, words[at + 3], plainSampler});
        return true;
    }

    const SpirvModule& module;
    const SpirvRewrite& rewrite;
    RewrittenSpirv& out;
    // A copy, because the literals are patched in place while the caller's module has to stay as
    // it was parsed.
    std::vector<std::uint32_t> words;
    std::uint32_t nextId;
    // Null unless a used InstanceIndex input was found; the other steps test it before they use
    // `baseInstance`.
    const SpirvModule::Variable* instanceIndex = nullptr;
    std::uint32_t baseInstance = 0;
    std::map<std::uint32_t, std::uint32_t> copies;           // sampler variable -> its plain copy
    std::map<std::uint32_t, std::size_t> pointerDefinitions; // load or access chain result -> its word
};

} // namespace

bool RewriteSpirv(const SpirvModule& module, const SpirvRewrite& rewrite, RewrittenSpirv& out,
                  std::string& error)
{
    // Rewritten aside: a refused module leaves the caller's empty, not half rewritten.
    RewrittenSpirv rewritten;
    const bool ok = Rewriter(module, rewrite, rewritten).Run(error);
    out = ok ? std::move(rewritten) : RewrittenSpirv{};
    return ok;
}

// Replaces the observer for the whole process; null switches notification off.
void SetSpirvObserver(SpirvObserver newObserver)
{
    observer = newObserver;
}

void NotifySpirvObserver(const std::vector<std::uint32_t>& words)
{
    // Loaded once into a local, so that another thread clearing the observer between the test and
    // the call cannot lead to a call through null.
    if (const SpirvObserver current = observer.load())
    {
        current(words);
    }
}

} // namespace d3d12vk
