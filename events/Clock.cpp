#include "events/Clock.h"

#include "platform/win32/PerformanceCounter.h"

int64_t NowNanoseconds()
{
    // The frequency never changes while the system runs.
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return CounterToNanoseconds(counter.QuadPart, frequency);
}
