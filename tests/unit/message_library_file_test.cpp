// The shipped message library: entries are separated by blank lines, so no
// entry swallows the next one, and no number is defined twice.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

TEST(MessageLibraryFile, EntriesAreSeparatedAndUnique) {
  std::ifstream f(std::string(VELK_LIB_DIR) + "/messages.lib");
  ASSERT_TRUE(f.good());
  std::string line, prev;
  int lineno = 0;
  bool first_entry_seen = false;
  std::map<int, int> defined;
  while (std::getline(f, line)) {
    ++lineno;
    if (line.rfind("M ", 0) == 0) {
      // A header must follow a blank line (or the leading comments);
      // otherwise the reader takes it as a text line of the entry above.
      bool ok = !first_entry_seen ? (prev.empty() || prev[0] == '#') : prev.find_first_not_of(' ') == std::string::npos;
      EXPECT_TRUE(ok) << "line " << lineno << ": header glued to the entry above: " << line;
      first_entry_seen = true;
      std::istringstream in(line.substr(2));
      int n = 0;
      in >> n;
      auto [it, inserted] = defined.emplace(n, lineno);
      EXPECT_TRUE(inserted) << "message " << n << " defined at lines " << it->second << " and " << lineno;
    }
    prev = line;
  }
  // A blank last line keeps the next appended entry apart.
  EXPECT_TRUE(prev.find_first_not_of(' ') == std::string::npos) << "the library must end with a blank line";
}
