// Tests of the installer plug-in as the installer uses it: the library is
// loaded with dlopen, strings are pushed as stack nodes made with the
// installer's allocator, StrCmp is called and the answer popped.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>

#include <cstring>
#include <string>
#include <vector>

#include "installer/installer_stack.h"

#ifdef __SANITIZE_ADDRESS__
// From the sanitizer run time: bytes currently allocated through it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using INSTALLER::StackNode;

namespace {

using StrCmpFn = void (*)(INSTALLER::WindowHandle, int, char*, StackNode**);

// The library, loaded once for all tests.
StrCmpFn load_strcmp() {
  static StrCmpFn fn = [] {
    void* lib = dlopen(TARNEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return StrCmpFn{nullptr};
    return reinterpret_cast<StrCmpFn>(dlsym(lib, "StrCmp"));
  }();
  return fn;
}

// Heap bytes in use, to show that every node popped is freed.
std::size_t heap_in_use() {
#ifdef __SANITIZE_ADDRESS__
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// The installer's side: its string stack, its 25 user variables and the
// string size of its build.
class Installer {
 public:
  explicit Installer(int string_size)
      : size_(string_size), variables_(INSTALLER::NUSER_VARIABLES * string_size, '\0') {}
  ~Installer() {
    while (top_ != nullptr) {
      StackNode* next = top_->next;
      INSTALLER::release(top_);
      top_ = next;
    }
  }
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  void push(const std::string& text) {
    auto* node = static_cast<StackNode*>(INSTALLER::alloc_zeroed(INSTALLER::node_bytes(size_)));
    ASSERT_NE(node, nullptr);
    INSTALLER::copy_bounded(INSTALLER::node_text(node), text.c_str(), size_);
    node->next = top_;
    top_ = node;
  }

  // A node cut to exactly the string size whose text fills it with no
  // terminator: a reader that runs past the node is caught by the sanitizer.
  void push_full(char fill, char last) {
    const std::size_t bytes = offsetof(StackNode, text) + static_cast<std::size_t>(size_);
    auto* node = static_cast<StackNode*>(std::malloc(bytes));
    ASSERT_NE(node, nullptr);
    std::memset(INSTALLER::node_text(node), fill, size_);
    INSTALLER::node_text(node)[size_ - 1] = last;
    node->next = top_;
    top_ = node;
  }

  // The stack from the top down, leaving it as it is.
  std::vector<std::string> contents() const {
    std::vector<std::string> out;
    for (StackNode* n = top_; n != nullptr; n = n->next) out.emplace_back(INSTALLER::node_text(n));
    return out;
  }

  // Pops the top string into out; false when the stack is empty.
  bool pop(std::string& out) {
    if (top_ == nullptr) return false;
    StackNode* node = top_;
    out = INSTALLER::node_text(node);
    top_ = node->next;
    INSTALLER::release(node);
    return true;
  }

  void call() { load_strcmp()(nullptr, size_, variables_.data(), &top_); }
  void call_without_stack() { load_strcmp()(nullptr, size_, variables_.data(), nullptr); }

  StackNode* top() const { return top_; }
  const std::string& variables() const { return variables_; }

 private:
  int size_;
  std::string variables_;
  StackNode* top_ = nullptr;
};

constexpr int STRING_SIZE = 1024;

TEST(TarnexLibrary, LoadsAndExportsStrCmp) {
  ASSERT_NE(load_strcmp(), nullptr) << TARNEX_LIBRARY << ": " << dlerror();
}

struct CompareCase {
  const char* first;   // pushed first
  const char* second;  // pushed second, on top at the call
  const char* answer;
};

class TarnexCompare : public testing::TestWithParam<CompareCase> {};

// Equality is symmetric, so each pair is also tried in the other order.
TEST_P(TarnexCompare, PushesTheAnswerInPlaceOfBothStrings) {
  ASSERT_NE(load_strcmp(), nullptr);
  const CompareCase& c = GetParam();
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "as given");
    Installer installer(STRING_SIZE);
    installer.push(swapped ? c.second : c.first);
    installer.push(swapped ? c.first : c.second);
    installer.call();
    EXPECT_EQ(installer.contents(), std::vector<std::string>{c.answer});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, TarnexCompare,
    testing::Values(CompareCase{"abc", "abc", "OK"}, CompareCase{"abc", "ABC", "no"},
                    CompareCase{"", "", "OK"}, CompareCase{"abc", "abd", "no"},
                    CompareCase{"abc", "ab", "no"}, CompareCase{"", "a", "no"},
                    CompareCase{"C:\\Program Files\\velk", "C:\\Program Files\\velk", "OK"},
                    CompareCase{"abc ", "abc", "no"},
                    // Latin-1 e-acute against E-acute: bytes, no locale.
                    CompareCase{"\xe9t\xe9", "\xc9T\xc9", "no"},
                    CompareCase{"\xe9t\xe9", "\xe9t\xe9", "OK"}));

TEST(TarnexStack, InputsAreConsumedAndTheAnswerGoesOnTop) {
  ASSERT_NE(load_strcmp(), nullptr);
  Installer installer(STRING_SIZE);
  installer.push("bottom");
  installer.push("x");
  installer.push("same");
  installer.push("same");
  installer.call();
  EXPECT_EQ(installer.contents(), (std::vector<std::string>{"OK", "x", "bottom"}));
  installer.call();  // "OK" against "x"
  EXPECT_EQ(installer.contents(), (std::vector<std::string>{"no", "bottom"}));
  EXPECT_EQ(installer.variables(), std::string(INSTALLER::NUSER_VARIABLES * STRING_SIZE, '\0'))
      << "StrCmp must not touch the user variables";
}

// With fewer than two strings the missing ones compare as empty strings.
TEST(TarnexStack, ShortStackComparesMissingStringsAsEmpty) {
  ASSERT_NE(load_strcmp(), nullptr);
  {
    Installer installer(STRING_SIZE);
    installer.call();
    EXPECT_EQ(installer.contents(), std::vector<std::string>{"OK"});
  }
  {
    Installer installer(STRING_SIZE);
    installer.push("abc");
    installer.call();
    EXPECT_EQ(installer.contents(), std::vector<std::string>{"no"});
  }
  {
    Installer installer(STRING_SIZE);
    installer.push("");
    installer.call();
    EXPECT_EQ(installer.contents(), std::vector<std::string>{"OK"});
  }
}

TEST(TarnexStack, NoStackMeansNoAnswer) {
  ASSERT_NE(load_strcmp(), nullptr);
  Installer installer(STRING_SIZE);
  installer.push("abc");
  installer.push("abc");
  installer.call_without_stack();
  EXPECT_EQ(installer.contents(), (std::vector<std::string>{"abc", "abc"}));
}

// Texts that fill their nodes without a terminator are read within the node
// and compared in full, down to the last character.
TEST(TarnexStack, FullLengthTextsStayInsideTheirNodes) {
  ASSERT_NE(load_strcmp(), nullptr);
  constexpr int SIZE = 16;
  {
    Installer installer(SIZE);
    installer.push_full('a', 'z');
    installer.push_full('a', 'z');
    installer.call();
    EXPECT_EQ(installer.contents(), std::vector<std::string>{"OK"});
  }
  {
    Installer installer(SIZE);
    installer.push_full('a', 'y');
    installer.push_full('a', 'z');
    installer.call();
    EXPECT_EQ(installer.contents(), std::vector<std::string>{"no"});
  }
}

// The answer is cut to the string size like every installer string.
TEST(TarnexStack, AnswerFitsTheStringSize) {
  ASSERT_NE(load_strcmp(), nullptr);
  struct Case {
    int size;
    const char* answer;
  };
  for (const Case& c : {Case{3, "OK"}, Case{2, "O"}, Case{1, ""}}) {
    SCOPED_TRACE(c.size);
    Installer installer(c.size);
    installer.push("q");
    installer.push("q");
    installer.call();
    EXPECT_EQ(installer.contents(), std::vector<std::string>{c.answer});
  }
}

// A node left behind would grow the heap by a node per round; the C
// allocator keeps a few freed blocks cached, so only the sanitizer's count
// is exact.
TEST(TarnexStack, EveryPoppedNodeIsFreed) {
  ASSERT_NE(load_strcmp(), nullptr);
  constexpr int ROUNDS = 1000;
  std::string answer;
  answer.reserve(64);  // keep the popped answer's copy off the heap count
  Installer installer(STRING_SIZE);
  bool all_popped = true;
  const std::size_t before = heap_in_use();
  for (int round = 0; round < ROUNDS; ++round) {
    installer.push("left");
    installer.push("right");
    installer.call();
    all_popped = installer.pop(answer) && all_popped;
  }
  const std::size_t after = heap_in_use();
  ASSERT_TRUE(all_popped);
  EXPECT_EQ(answer, "no");
  EXPECT_EQ(installer.top(), nullptr);
  const std::size_t growth = after > before ? after - before : 0;
#ifdef __SANITIZE_ADDRESS__
  EXPECT_EQ(growth, 0u);
#else
  EXPECT_LT(growth, ROUNDS * INSTALLER::node_bytes(STRING_SIZE) / 10);
#endif
}

}  // namespace
