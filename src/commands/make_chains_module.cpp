// Chain files.  A chain is a maximal run of residues with one chain
// identifier; its file is <code><chain>.chn, <code> the model file's root
// without a leading "pdb", with the chain number appended when the name
// repeats an earlier chain's.
#include "commands/make_chains_module.h"

#include <algorithm>
#include <vector>

#include "commands/write_alignment_module.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace {

// Residue types 1 to 23 are the standard residues of the type library.
bool standard(const std::string& code) {
  const int t = ATOM_RESIDUE_ROUTINES::ICHR2INT(code);
  return t >= 1 && t <= 23;
}

std::string left_adjusted(std::string_view s) {
  const std::size_t k = s.find_first_not_of(' ');
  return k == std::string_view::npos ? std::string() : std::string(velk::trimmed(s.substr(k)));
}

}  // namespace

namespace MAKE_CHAINS_MODULE {

bool PASS_LENGTH(int a, int b) { return a >= b; }

bool PASS_PROTTYPE(std::string_view list, std::string_view type) {
  return STRING_ROUTINES::STRGIN(list, velk::trimmed(type)) || STRING_ROUTINES::STRGIN(list, "structure");
}

bool PASS_RESOLUTION(std::string_view type, float resolution, float cutoff) {
  if (!STRING_ROUTINES::STRGIN(type, "structureX")) return true;
  return cutoff >= 9.0f || (resolution > 0.0f && resolution <= cutoff);
}

void MAKE_CHAINS(int iu, int logu, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN,
                 std::span<const std::string> RESNAM, int NRES, std::string_view fname, std::string_view PROTTYPMOD,
                 std::string_view NAMEMOD, std::string_view SOURCEMOD, float RESOLMOD, float RFACTRMOD,
                 std::string_view types, float cutoff, int minlen, int maxnonstd, bool trim, int minstd,
                 std::string_view form) {
  auto at = [](std::span<const std::string> a, int i) -> const std::string& { return a[static_cast<std::size_t>(i - 1)]; };

  // 1. The chains: first and last residue of each run of one identifier.
  std::vector<std::pair<int, int>> chains;
  for (int i = 1; i <= NRES; ++i) {
    if (i == 1 || velk::fit(at(CHAIN, i), 1) != velk::fit(at(CHAIN, i - 1), 1)) chains.push_back({i, i});
    chains.back().second = i;
  }

  // 2. The code and the chain names.
  std::string root(256, ' ');
  STRING_ROUTINES::ROOTFN(velk::trimmed(fname), root);
  std::string code(velk::trimmed(root));
  if (code.rfind("pdb", 0) == 0) code.erase(0, 3);
  code = velk::fit(code, 40);
  const std::string stem(velk::trimmed(code));
  std::vector<std::string> names;
  for (std::size_t k = 0; k < chains.size(); ++k) {
    std::string name = stem + velk::fit(at(CHAIN, chains[k].first), 1);
    for (std::size_t j = 0; j < k; ++j) {
      if (velk::trimmed(names[j]) != velk::trimmed(name)) continue;
      const std::string number = left_adjusted(velk::fmt_I(static_cast<long long>(k + 1), 3));
      const std::string before(velk::trimmed(name));
      name = before + number;
      IO_ROUTINES::WRTMSG(649, "make_chains",
                          {.I1 = static_cast<int>(j + 1), .I2 = static_cast<int>(k + 1), .S1 = velk::trimmed(names[j]),
                           .S2 = before});
    }
    names.push_back(name);
  }

  // 3. One-letter codes.
  std::vector<std::string> codes(static_cast<std::size_t>(std::max(NRES, 0)), " ");
  ATOM_RESIDUE_ROUTINES::CRM2CHRN(RESNAM, codes, NRES);

  const bool fasta = STRING_ROUTINES::STRGIN(form, "FASTA");
  const std::string comment = velk::fit("C; Produced by VELKORAN", 80);
  for (std::size_t k = 0; k < chains.size(); ++k) {
    // 4.1-4.2 Optional trimming of one non-standard residue at each end.
    int s = chains[k].first, e = chains[k].second;
    if (trim) {
      if (!standard(codes[static_cast<std::size_t>(s - 1)])) ++s;
      if (e >= s && !standard(codes[static_cast<std::size_t>(e - 1)])) --e;
    }
    const int len = e - s + 1;
    // A chain trimmed to nothing has no sequence and no residue range.
    if (len < 1) continue;
    int nstd = 0;
    for (int i = s; i <= e; ++i) nstd += standard(codes[static_cast<std::size_t>(i - 1)]);

    // 4.3-4.5 The filters.
    if (!PASS_LENGTH(len, minlen) || !PASS_LENGTH(nstd, minstd) || len - nstd > maxnonstd) continue;
    if (!PASS_PROTTYPE(types, PROTTYPMOD)) continue;
    if (!PASS_RESOLUTION(PROTTYPMOD, RESOLMOD, cutoff)) continue;

    // The log line.
    velk::units::write_line(logu, "make_chain> writing chain: " + velk::fit(names[k], 7) + "  " +
                                      velk::fit(PROTTYPMOD, 10) + "  " + velk::fmt_I(len, 6) + velk::fmt_I(nstd, 6) +
                                      velk::fmt_I(len - nstd, 6) +
                                      velk::fmt_F(std::clamp(RESOLMOD, -9.0f, 20.0f), 7, 2) + velk::fmt_I(s, 6));

    // The chain file.  A "/" taken from a chain identifier would lead
    // the file into a directory: the file name carries "_" for it.
    std::string file = std::string(velk::trimmed(names[k])) + ".chn";
    std::replace(file.begin(), file.end(), '/', '_');
    const std::vector<std::string> seq(codes.begin() + (s - 1), codes.begin() + e);
    const std::string entry = velk::fit(names[k], 40);
    const std::string ptype = velk::fit(PROTTYPMOD, 80), atm = velk::fit(code, 80);
    const std::string nm = velk::fit(NAMEMOD, 80), src = velk::fit(SOURCEMOD, 80);
    const std::string range[2] = {velk::fit(at(RESNUM, s), 5), velk::fit(at(RESNUM, e), 5)};
    const std::string chn[2] = {velk::fit(at(CHAIN, s), 1), velk::fit(at(CHAIN, e), 1)};
    const float resol[1] = {RESOLMOD}, rfac[1] = {RFACTRMOD};
    WRITE_ALIGNMENT_MODULE::WRPIR(iu, file, seq, 1, len, len, {&entry, 1}, {&ptype, 1}, {&atm, 1}, {&nm, 1},
                                  {&src, 1}, range, chn, resol, rfac, {&comment, 1}, 1, fasta, true);
  }
}

}  // namespace MAKE_CHAINS_MODULE
