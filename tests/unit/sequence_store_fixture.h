// Test support for the sequence-database commands: the chains of a small
// database laid out as the database state holds them (start, length and
// residue types of every chain, its resolution and code).
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/farray.h"

struct SequenceStore {
  velk::FArray<int, 1> ISEQDB, NSEQDB;
  velk::FArray<std::int8_t, 1> SEQDB;
  velk::FArray<float, 1> RESOLDB;
  std::vector<std::string> codes;
  // Chain i gets the code prefix + i and resolution resol[i - 1] (0 when
  // resol is shorter).
  template <class T>
  SequenceStore(const std::vector<std::vector<T>>& seqs, const std::vector<float>& resol, const std::string& prefix) {
    const int n = static_cast<int>(seqs.size());
    int total = 0;
    for (const auto& s : seqs) total += static_cast<int>(s.size());
    ISEQDB.resize1(1, n, false);
    NSEQDB.resize1(1, n, false);
    RESOLDB.resize1(1, n, false);
    SEQDB.resize1(1, std::max(total, 1), false);
    int at = 1;
    for (int i = 1; i <= n; ++i) {
      const auto& s = seqs[static_cast<std::size_t>(i - 1)];
      ISEQDB(i) = at;
      NSEQDB(i) = static_cast<int>(s.size());
      RESOLDB(i) = static_cast<std::size_t>(i) <= resol.size() ? resol[static_cast<std::size_t>(i - 1)] : 0.0f;
      for (T c : s) SEQDB(at++) = static_cast<std::int8_t>(c);
      codes.push_back(prefix + std::to_string(i));
    }
  }
};

// The chains of the example database examples/seqdb.ali (PIR layout), each
// residue letter given as type_of(letter); empty when the file is missing.
template <class F>
std::vector<std::vector<int>> example_chains(F type_of) {
  std::ifstream in(std::string(VELK_SOURCE_DIR) + "/examples/seqdb.ali");
  std::vector<std::vector<int>> chains;
  std::string line;
  int state = 0;  // 1: the description line is next, 2: sequence lines
  while (std::getline(in, line)) {
    if (line.rfind(">P1;", 0) == 0) {
      chains.emplace_back();
      state = 1;
    } else if (state == 1) {
      state = 2;
    } else if (state == 2) {
      for (char c : line)
        if (c != '*' && c != ' ' && c != '-') chains.back().push_back(type_of(c));
      if (line.find('*') != std::string::npos) state = 0;
    }
  }
  return chains;
}
