// libFuzzer entry for the model import: assimp with the program's flags, then our mesh and material
// building on its result, which must hold whatever assimp returns.
#include "tests/render/fuzz/ModelImportPromise.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AbortOnBrokenModelImportPromise(data, size,
                                    std::filesystem::path(SKYVALE_SOURCE_DIR) / "data" / "textures");
    return 0;
}
