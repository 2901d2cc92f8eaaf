// Linked only into the gpu tests of the AddressSanitizer build (cmake/SkyvaleTest.cmake). The Vulkan loader
// unloads the driver and the layers it opened when the last instance goes. Whatever those libraries still
// hold then is reported by LeakSanitizer at exit with stacks that name no module ("<unknown module>"), so it
// can be neither told apart from a leak of ours nor suppressed by the library it lies in. With dlclose kept
// from unloading anything, the libraries stay mapped until exit: LeakSanitizer scans their data and names
// their frames, and scripts/sanitizers/lsan.supp lists what remains inside them.
#include <dlfcn.h>

extern "C" int dlclose(void*)
{
    return 0;
}
