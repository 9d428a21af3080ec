#pragma once
// The process's memory as the system sees it: the resident set, and the C library's free heap
// given back to the system where levels and loaders have just let go of a movie's worth of it.
#include <cstdint>

namespace platform {

// Gives the C library's unused heap back to the system; true when some was given back. A C
// library without the call keeps its heap and answers false.
bool trimHeap();
// How many trims have been asked for since the start (tests follow the calls with it).
uint64_t heapTrimCount();
// The process's resident set in bytes; 0 when the system does not tell.
uint64_t residentBytes();

}  // namespace platform
