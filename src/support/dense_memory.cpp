// Huge-page backed zeroed blocks (see dense_memory.h).
#include "support/dense_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace velk::dense_memory {

namespace {
constexpr std::size_t kHuge = std::size_t{2} << 20;
}

void* acquire(std::size_t bytes, std::size_t& mapped) noexcept {
  mapped = 0;
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kHuge) return nullptr;
  // The length in whole huge pages, mapped with room to align its start;
  // the slack before and after the aligned block is given back at once.
  const std::size_t length = (bytes + kHuge - 1) / kHuge * kHuge;
  const std::size_t room = length + kHuge;
  void* raw = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHuge - 1) / kHuge * kHuge;
  const std::size_t head = aligned - start, tail = room - head - length;
  if (head > 0) munmap(raw, head);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
  void* p = reinterpret_cast<void*>(aligned);
  // Only a hint: without huge pages the block is still good.
#ifdef MADV_HUGEPAGE
  madvise(p, length, MADV_HUGEPAGE);
#endif
  mapped = length;
  return p;
}

void release(void* p, std::size_t mapped) noexcept {
  if (p && mapped > 0) munmap(p, mapped);
}

}  // namespace velk::dense_memory
