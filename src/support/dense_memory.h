// Zeroed blocks for large arrays that are written whole soon after they are
// made (the residue store of a sequence database): taken from the system
// in 2 MB-aligned mappings marked for huge pages, so that their first
// writes cost one page fault per 2 MB instead of one per 4 kB.  Where huge
// pages are not to be had the block is ordinary zeroed memory.
#pragma once

#include <cstddef>

namespace velk::dense_memory {

// Blocks below this size are left to the ordinary allocator.
inline constexpr std::size_t kLeast = std::size_t{4} << 20;

// A zeroed block of at least `bytes`; `mapped` receives the length to give
// back to release().  nullptr (mapped 0) when no memory can be had.
void* acquire(std::size_t bytes, std::size_t& mapped) noexcept;
void release(void* p, std::size_t mapped) noexcept;

}  // namespace velk::dense_memory
