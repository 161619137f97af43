// The shipped message library: entries are separated by blank lines, so no
// entry swallows the next one, and no number is defined twice.
#include <gtest/gtest.h>

#include <cctype>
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

// The reader keeps 128 characters of a library line and the writer puts a
// line's values after its text: a line whose text and values at their
// widest (an integer in 8 columns, a real in 13, a logical in 2, and at
// least the blank before a string) run past 128 loses what it reports.
// A longer message is split over lines.
TEST(MessageLibraryFile, EveryLineFitsWithItsValuesAtTheirWidest) {
  std::ifstream f(std::string(VELK_LIB_DIR) + "/messages.lib");
  ASSERT_TRUE(f.good());
  constexpr std::size_t kLine = 128;
  std::string line;
  int number = 0, lineno = 0;
  while (std::getline(f, line)) {
    ++lineno;
    if (line.rfind("M ", 0) == 0) {
      std::istringstream(line.substr(2)) >> number;
      continue;
    }
    if (number == 0 || line.find_first_not_of(' ') == std::string::npos) continue;
    const std::string text = line.substr(0, line.find_last_not_of(' ') + 1);
    EXPECT_LE(text.size(), kLine) << "message " << number << ", line " << lineno << ": cut on reading";
    std::size_t wide = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool placeholder = text[i] == '@' && i + 2 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 2]));
      if (!placeholder) {
        ++wide;
        continue;
      }
      switch (std::toupper(static_cast<unsigned char>(text[i + 1]))) {
        case 'I': wide += 8; break;
        case 'R': wide += 13; break;
        case 'L': wide += 2; break;
        default: wide += 1; break;  // a string: its blank at least
      }
      i += 2;
    }
    EXPECT_LE(wide, kLine) << "message " << number << ", line " << lineno << ": " << wide
                           << " columns with its values at their widest";
  }
}
