// The installer plug-in: StrCmp pops two strings from the installer's string
// stack, compares them byte by byte (case-sensitive, no locale) and pushes
// "OK" when they are equal, "no" otherwise.
#include "installer/tarnex.h"

#include <cstring>

using INSTALLER::StackNode;

namespace TARNEX {

int pop_text(char* buffer) {
  if (stack_top == nullptr || *stack_top == nullptr) return 1;
  StackNode* top = *stack_top;
  // Read no more than the string size from the node, so a text that fills
  // its node without a terminator is still read within the node.
  INSTALLER::copy_bounded(buffer, INSTALLER::node_text(top), (string_size > 0 ? string_size : 0) + 1);
  *stack_top = top->next;
  INSTALLER::release(top);
  return 0;
}

void push_text(const char* text) {
  if (stack_top == nullptr) return;
  auto* node = static_cast<StackNode*>(INSTALLER::alloc_zeroed(INSTALLER::node_bytes(string_size)));
  if (node == nullptr) return;  // out of memory: the stack stays as it was
  INSTALLER::copy_bounded(INSTALLER::node_text(node), text, string_size);
  node->next = *stack_top;
  *stack_top = node;
}

char* user_variable(int index) {
  if (user_variables == nullptr || index < 0 || index >= INSTALLER::NUSER_VARIABLES) return nullptr;
  return user_variables + static_cast<std::ptrdiff_t>(index) * string_size;
}

void set_user_variable(int index, const char* text) {
  char* variable = user_variable(index);
  if (variable == nullptr || text == nullptr) return;
  // A variable holds string-size characters with its terminator.
  INSTALLER::copy_bounded(variable, text, string_size);
}

}  // namespace TARNEX

extern "C" TARNEX_EXPORT void TARNEX_CALL StrCmp(INSTALLER::WindowHandle parent, int string_size,
                                                 char* variables, StackNode** stacktop) noexcept {
  // 1. Record the call's arguments for the helpers.
  TARNEX::parent_window = parent;
  TARNEX::string_size = string_size;
  TARNEX::user_variables = variables;
  TARNEX::stack_top = stacktop;

  // 2. Pop the top string into A, the next into B.  Both buffers start empty
  //    and hold one character more than the string size, so a missing string
  //    compares as the empty string and a full-length one keeps its terminator.
  const std::size_t bytes = static_cast<std::size_t>(string_size > 0 ? string_size : 0) + 1;
  auto* a = static_cast<char*>(INSTALLER::alloc_zeroed(bytes));
  auto* b = static_cast<char*>(INSTALLER::alloc_zeroed(bytes));
  if (a != nullptr && b != nullptr) {
    TARNEX::pop_text(a);
    TARNEX::pop_text(b);

    // 3. Compare byte by byte; 4. push the answer.
    TARNEX::push_text(std::strcmp(a, b) == 0 ? "OK" : "no");
  }
  if (a != nullptr) INSTALLER::release(a);
  if (b != nullptr) INSTALLER::release(b);
}

#ifdef _WIN32
// Library entry: keep the module handle; every reason is answered with success.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  TARNEX::module_handle = reinterpret_cast<void*>(instance);
  return TRUE;
}
#endif
