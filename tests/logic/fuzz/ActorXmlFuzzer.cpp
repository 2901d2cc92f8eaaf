// libFuzzer entry for actor and world XML through the factory, with the demo's components: any input
// must give whole actors or none, and a refused world must say why. Run it from the source folder, so
// that the worlds it reads find the demo's actor files under data/.
#include "tests/logic/fuzz/ActorXmlPromise.h"

#include <unistd.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One scratch file per process, so that parallel fuzzing jobs do not share it.
    static ActorXmlReader reader(std::filesystem::temp_directory_path() /
                                 ("skyvale_fuzz_actor_" + std::to_string(getpid()) + ".xml"));
    AbortOnBrokenActorXmlPromise(reader, data, size);
    return 0;
}
