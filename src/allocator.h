#pragma once

#include <cstddef>

namespace ovrel {

// The size from which this process's allocations are mapped on their own and
// given back to the system when freed: glibc's starting value, held there.
inline constexpr std::size_t own_mapping_threshold = 128 * 1024;

// Holds the allocator's threshold for own mappings at own_mapping_threshold.
// Call first thing in main, before any thread is started.
void tune_allocator();

}
