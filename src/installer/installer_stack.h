// The installer's side of a plug-in call, as the plug-in sees it: the node of
// the installer's string stack, the allocator and bounded copy used for nodes,
// and the calling convention and export marking of a plug-in entry point.
// On Windows these are the system's own calls (zero-filled fixed global
// memory, bounded string copy); elsewhere C allocation stands in, so a test
// harness that includes this header builds and frees nodes exactly as the
// plug-in does.
#pragma once

#include <cstddef>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

// Entry points are called with the caller cleaning the stack (cdecl) on
// 32-bit Windows; the other platforms have one convention only.
#ifdef _WIN32
#define TARNEX_CALL __cdecl
#define TARNEX_EXPORT __declspec(dllexport)
#else
#define TARNEX_CALL
#define TARNEX_EXPORT __attribute__((visibility("default")))
#endif

namespace INSTALLER {

// The installer's parent window handle; the plug-in only passes it along.
using WindowHandle = void*;

// Number of user variables in the installer's variable block (0 to 24), each
// of string-size characters.
constexpr int NUSER_VARIABLES = 25;

// One node of the string stack: the next node (null for the bottom one),
// then a zero-terminated text of at most string-size characters, counting
// the terminator.  The text runs past the declared one character to the end
// of the node; reach it through node_text().
struct StackNode {
  StackNode* next;
  char text[1];
};

// Bytes of a node for a given string size: on 32-bit Windows the string
// size + 8 (4 bytes of link, the text, 4 bytes of zero slack).  A size below
// zero counts as zero.
inline std::size_t node_bytes(int string_size) {
  return sizeof(StackNode) + static_cast<std::size_t>(string_size > 0 ? string_size : 0);
}

inline char* node_text(StackNode* node) {
  return reinterpret_cast<char*>(node) + offsetof(StackNode, text);
}

// Zero-filled memory that the installer and the plug-in may free for each
// other; null when it cannot be had.
inline void* alloc_zeroed(std::size_t bytes) {
#ifdef _WIN32
  return reinterpret_cast<void*>(GlobalAlloc(GPTR, bytes));
#else
  return std::calloc(1, bytes);
#endif
}

inline void release(void* block) {
#ifdef _WIN32
  GlobalFree(reinterpret_cast<HGLOBAL>(block));
#else
  std::free(block);
#endif
}

// Copies at most n - 1 characters of src, stopping at its terminator, and
// zero-terminates dst; with n below 1 nothing is read or written.
inline void copy_bounded(char* dst, const char* src, int n) {
  if (n < 1) return;
#ifdef _WIN32
  lstrcpynA(dst, src, n);
#else
  int i = 0;
  for (; i < n - 1 && src[i] != '\0'; ++i) dst[i] = src[i];
  dst[i] = '\0';
#endif
}

}  // namespace INSTALLER
