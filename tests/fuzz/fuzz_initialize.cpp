// Start-up of every fuzz target: local times read as in the tests, whatever
// the machine's zone.

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "Europe/Moscow", 1);
    return 0;
}
