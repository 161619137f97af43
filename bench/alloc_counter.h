// Heap allocation count of the benchmarks executable: the global operator
// new is replaced (alloc_counter.cpp) so that a benchmark can report how many
// allocations its timed loop makes.
#pragma once

namespace velk_bench {

// Number of calls of operator new so far in this process.
long long heap_allocations();

}  // namespace velk_bench
