// libFuzzer entry for the events' stream forms: the first byte picks the event class, the rest is read
// by its Deserialize, which must keep the event whole whatever the stream holds.
#include "tests/events/fuzz/EventStreamPromise.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AbortOnBrokenStreamPromise(data, size);
    return 0;
}
