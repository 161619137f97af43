// Start-up readers: the libraries file (key-value lines naming the library
// files and the installation directories) and the message library ("M"
// header lines, text lines, a blank line after each message).
#include "routines/top_velk_routines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/side_chain_start.h"
#include "definitions/cmpcsr_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/equiv_common.h"
#include "definitions/lib_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/radii_common.h"
#include "definitions/resgrp_common.h"
#include "definitions/sched_common.h"
#include "definitions/sigma_common.h"
#include "definitions/sstruc_common.h"
#include "definitions/top_common.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace TOP_VELK_ROUTINES {

namespace {

constexpr int LIBS_UNIT = 11;
constexpr std::size_t LIBS_LINE = 16384;  // characters of a libraries-file line
constexpr std::size_t LIBS_WORD = 128;    // characters of a key or a value
constexpr std::size_t MSG_LINE = 128;     // characters of a message-library line

[[noreturn]] void libs_failure(const std::string& path, const char* what) {
  if (path.empty())
    std::fprintf(stderr,
                 "velk7v7: the environment variable LIBS_LIB7v7 is not set; it must name the libraries file\n");
  else
    std::fprintf(stderr, "velk7v7: cannot read the libraries file %s named by the environment variable "
                 "LIBS_LIB7v7: %s\n", path.c_str(), what);
  velk::end_run(1);
}

// Fixed report line of the message-library reader, then the end of the run.
[[noreturn]] void rdmsg_stop(int iout, const std::string& line) {
  velk::units::write_line(iout, line);
  velk::end_run(1);
}

}  // namespace

void INIENV() {
  // The libraries file from its environment variable.
  const char* env = std::getenv("LIBS_LIB7v7");
  TOP_COMMON::LIBSLIB = velk::fit(env ? env : "", 256);
  const std::string path(velk::trimmed(TOP_COMMON::LIBSLIB));
  if (path.empty()) libs_failure(path, "");
  if (!velk::units::open(LIBS_UNIT, path, velk::units::Status::Old, false, true, 0))
    libs_failure(path, std::strerror(errno));

  // Keys in table order; LIB_VELKORAN sets the library and the installation
  // directory.
  const std::pair<const char*, std::string*> keys[] = {
      {"MESSAGES_LIB", &TOP_COMMON::MSGLIB},      {"RESDIH_LIB", &DIHLIB_COMMON::DIHFNAM},
      {"RESGRP_LIB", &RESGRP_COMMON::GRPFIL},     {"MDT_INI", &MDT_MDT_COMMON::INIFILE},
      {"RR_MAT", &MDT_DAT_COMMON::RRFIL},         {"MNCHDEF_LIB", &MDT_MDT_COMMON::FNWILMOT},
      {"FEATS_LIB", &LIB_COMMON::MATFNAM},        {"RADII_LIB", &RADII_COMMON::VDWFNAM},
      {"RADII14_LIB", &RADII_COMMON::VDWFNAM14},  {"MNCH_LIB", &CMPCSR_COMMON::MNCHF},
      {"MNCH1_LIB", &CMPCSR_COMMON::MNCHF1},      {"MNCH2_LIB", &CMPCSR_COMMON::MNCHF2},
      {"MNCH3_LIB", &CMPCSR_COMMON::MNCHF3},      {"MNCH4_LIB", &CMPCSR_COMMON::MNCHF4},
      {"MODPRM_LIB", &SIGMA_COMMON::MODFIL},      {"MODELS_LIB", &LIB_COMMON::MODLIB},
      {"ATMEQV_LIB", &EQUIV_COMMON::EQVLIB},      {"SCHED_LIB", &SCHED_COMMON::SCHLIB},
      {"SSTRUC_LIB", &SSTRUC_COMMON::SSLIB},      {"MDT_LIB", &MDT_MDT_COMMON::MDTLIB},
      {"PDBENT_LIB", &LIB_COMMON::PDBENT},        {"BIN_VELKORAN", &TOP_COMMON::BINDIR},
      {"LIB_VELKORAN", &TOP_COMMON::LIBDIR},      {"LIB_VELKORAN", &TOP_COMMON::TOPDIR},
      {"CHI1BB_LIB", &SIDE_CHAIN_START_MODULE::CHI1BB_LIB},
  };

  // Every line but comments: key and value, the last line of a key wins.
  std::string line;
  int rc;
  while ((rc = velk::units::read_line(LIBS_UNIT, line)) == 0) {
    if (line.size() > LIBS_LINE) line.resize(LIBS_LINE);
    if (!line.empty() && line[0] == '#') continue;
    // The first two words, each cut to 128 characters; the rest is ignored.
    std::string words[2] = {std::string(LIBS_WORD, ' '), std::string(LIBS_WORD, ' ')};
    int nw = 0;
    STRING_ROUTINES::STR_SN3(line, words, 2, nw);
    const std::string_view key = velk::trimmed(words[0]);
    for (const auto& [k, target] : keys)
      if (nw >= 1 && key == k) *target = velk::fit(velk::trimmed(words[1]), 256);
  }
  const int err = errno;
  velk::units::close(LIBS_UNIT);
  if (rc > 0) libs_failure(path, std::strerror(err));
}

void RDMSG(int iout, int iin, const std::string& fname, velk::Array1<int>& level, velk::Array1<int>& stop,
           velk::Array1<int>& start, std::string& msgs, int elemlen, velk::Array1<int>& length, int maxmsg,
           int maxchr) {
  // 1. No message is defined yet.
  for (int n = 1; n <= maxmsg; ++n) {
    level(n) = 0;
    stop(n) = 0;
    start(n) = 0;
  }
  if (static_cast<int>(msgs.size()) < maxchr) msgs.resize(static_cast<std::size_t>(maxchr), ' ');

  // 2. Open the library under its expanded name.
  std::string expanded;
  IO_ROUTINES::EXPAND(fname, expanded);
  const std::string path(velk::trimmed(expanded));
  if (!velk::units::open(iin, path, velk::units::Status::Old, false, true, 0))
    rdmsg_stop(iout, "rdmsg_______E> Cannot open the message library: " + path + ": " + std::strerror(errno));

  // 3.-8. Headers and texts; c counts the characters stored so far.
  int c = 0;
  std::string line;
  int rc = velk::units::read_line(iin, line);
  while (rc == 0) {
    if (line.size() > MSG_LINE) line.resize(MSG_LINE);
    if (line.empty() || line[0] != 'M' || (line.size() > 1 && line[1] != ' ')) {
      rc = velk::units::read_line(iin, line);
      continue;
    }

    // 4. The header: number, level and stop flag in free form.
    std::vector<velk::ListValue> values = velk::list_values(std::string_view(line).substr(1));
    long long v[3] = {0, 0, 0};
    bool ok = values.size() >= 3;
    for (int k = 0; ok && k < 3; ++k)
      ok = !values[static_cast<std::size_t>(k)].null && velk::parse_int(values[static_cast<std::size_t>(k)].text, v[k]);
    if (!ok) rdmsg_stop(iout, "rdmsg_______E> Cannot read the message header: " + line);
    auto i6 = [](long long x) { return velk::fmt_I(x, 6); };
    if (v[0] < 1 || v[0] > maxmsg) rdmsg_stop(iout, "rdmsg_______E> Message index out of range: " + i6(v[0]));
    if (v[1] < 1 || v[1] > 4)
      rdmsg_stop(iout, "rdmsg_______E> Message level out of range: " + i6(v[0]) + i6(v[1]));
    if (v[2] < 0 || v[2] > 1)
      rdmsg_stop(iout, "rdmsg_______E> Message ISTOP out of range: " + i6(v[0]) + i6(v[2]));

    // 5. A later header of the same number wins.
    const int n = static_cast<int>(v[0]);
    level(n) = static_cast<int>(v[1]);
    stop(n) = static_cast<int>(v[2]);
    start(n) = c + 1;

    // 6. Text lines up to the first blank line, joined by one separator.
    int stored = 0;
    while ((rc = velk::units::read_line(iin, line)) == 0) {
      if (line.size() > MSG_LINE) line.resize(MSG_LINE);
      const int k = velk::len_trim(line);
      if (k == 0) break;
      if (c + k + 1 > maxchr)
        rdmsg_stop(iout, "rdmsg_______E> Too many characters in the message lib: " + i6(c + k) + i6(maxchr));
      msgs.replace(static_cast<std::size_t>(c), static_cast<std::size_t>(k), line, 0, static_cast<std::size_t>(k));
      msgs[static_cast<std::size_t>(c + k)] = '\r';
      c += k + 1;
      stored += k + 1;
    }

    // 7. The separator after the last line is not part of the text and is
    // given back; a message without text takes no room and gives nothing back.
    if (stored > 0) {
      length(n) = stored - 1;
      c -= 1;
    } else {
      length(n) = 0;
    }
    if (rc == 0) rc = velk::units::read_line(iin, line);
  }
  if (rc > 0) rdmsg_stop(iout, "rdmsg_______E> Cannot read the message library: " + path);
  velk::units::close(iin);
  (void)elemlen;
}

}  // namespace TOP_VELK_ROUTINES
