// Compiles only where file offsets and time are 64 bits (the configure
// check of the top CMakeLists.txt, and a test that it refuses a 32-bit
// build without _FILE_OFFSET_BITS=64 and _TIME_BITS=64). Time is checked
// wherever the C library can make it 64 bits: glibc from 2.34 on, and the
// others (MinGW-w64's is 64 bits already).
#include <sys/types.h>

#include <ctime>

static_assert(sizeof(off_t) == 8, "off_t is 32 bits: define _FILE_OFFSET_BITS=64");
#ifdef __GLIBC__
#if __GLIBC_PREREQ(2, 34)
static_assert(sizeof(time_t) == 8, "time_t is 32 bits: define _TIME_BITS=64");
#endif
#else
static_assert(sizeof(time_t) == 8, "time_t is 32 bits");
#endif

int main() {}
