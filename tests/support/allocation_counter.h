#pragma once
// Heap allocations made while counting is on, split by where the call to the C heap came from:
// this program's own code (every new and delete of the game and the engine ends in the C heap
// through the program allocator) or a shared library (the GL driver, the Vorbis decoder, SDL).
// The count is per process, all threads; under a sanitizer, which owns the heap's entry points,
// nothing is counted and `available` is false.
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

struct allocation_count {
    unsigned long long own = 0;
    unsigned long long libraries = 0;
    // Allocations per library file name ("libvorbis.so.0", ...), largest first.
    std::vector<std::pair<std::string, unsigned long long>> by_library;
};

bool allocations_available();
// Starts a count from zero.
void start_counting_allocations();
// Stops the count and sorts the calls by their origin.
allocation_count stop_counting_allocations();

}  // namespace testsupport
