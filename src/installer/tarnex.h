// The installer plug-in: its one export StrCmp, which compares the two
// strings on top of the installer's string stack case-sensitively and pushes
// "OK" or "no", and the stack and user-variable helpers its exports use.
#pragma once

#include "installer/installer_stack.h"

namespace TARNEX {

// The arguments of the current call, recorded at its start for the helpers.
inline INSTALLER::WindowHandle parent_window = nullptr;
inline int string_size = 0;
inline char* user_variables = nullptr;
inline INSTALLER::StackNode** stack_top = nullptr;

// The module handle received when the library is loaded (Windows only).
inline void* module_handle = nullptr;

// Pops the top string into buffer, which holds string_size + 1 characters:
// 1 when there is no stack or it is empty (buffer untouched), else 0.
int pop_text(char* buffer);

// Pushes at most string_size - 1 characters of text; nothing without a stack.
void push_text(const char* text);

// Address of user variable index (0 to 24), else null.
char* user_variable(int index);

// Copies text into user variable index when the index is 0 to 24 and the
// text is not null.
void set_user_variable(int index, const char* text);

}  // namespace TARNEX

extern "C" TARNEX_EXPORT void TARNEX_CALL StrCmp(INSTALLER::WindowHandle parent, int string_size,
                                                 char* variables, INSTALLER::StackNode** stacktop) noexcept;
