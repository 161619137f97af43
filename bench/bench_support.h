// Set-up shared by the benchmarks: the message library with the log sent to
// /dev/null, and the start-up libraries a benchmark needs.  Each loader runs once per
// process.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "commands/read_topology_module.h"
#include "definitions/charmm_constants.h"
#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/top_common.h"
#include "definitions/topol_common.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_velk_routines.h"
#include "support/process.h"
#include "support/units.h"

namespace velk_bench {

inline const std::string kLib = std::string(VELK_SOURCE_DIR) + "/lib";

// The message library; messages go to /dev/null.
inline void quiet_messages() {
  static bool done = false;
  if (done) return;
  done = true;
  velk::units::open(6, "/dev/null", velk::units::Access::Write);
  TOP_VELK_ROUTINES::RDMSG(6, 11, kLib + "/messages.lib", TOP_COMMON::MSG_LEVEL, TOP_COMMON::MSG_STOP,
                           TOP_COMMON::MSG_I1, TOP_COMMON::MSGS, 1, TOP_COMMON::MSG_LEN, TOP_COMMON::MAXMSG,
                           TOP_COMMON::MAXMSGCHR);
}

// The residue-type library, as start-up loads it.
inline void residue_types() {
  static bool done = false;
  if (done) return;
  done = true;
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, kLib + "/restyp.lib");
}

// The radii library, as start-up loads it.
inline void radii() {
  static bool done = false;
  if (done) return;
  done = true;
  using namespace RADII_COMMON;
  RDLIB_ROUTINES::RDVDW(11, kLib + "/radii.lib", VDWATM, VDWCNT, NVDWTYP, CHARMM_CONSTANTS::MATTYP,
                        CHARMM_CONSTANTS::MAXMOD, NVDWMOD);
}

// Hen lysozyme's sequence, the chain of the topology benchmarks.
inline const std::string kLysozyme =
    "KVFGRCELAAAMKRHGLDNYRGYSLGNWVCAAKFESNFNTQATNRNTDGSTDYGILQINSRWWCNDGRTPGSRNLCNIPCSALLSSDITASVNCAKKIVSDGNGMN"
    "AWVAWRNRCKGTDVQAWIRGCRL";

// Messages, residue types, radii and the residue topology library lib/top.lib.
inline void topology_library() {
  static bool done = false;
  if (done) return;
  done = true;
  quiet_messages();
  residue_types();
  radii();
  READ_TOPOLOGY_MODULE::READ_TOPOLOGY(11, kLib + "/top.lib", false, TOPOL_COMMON::NRTL, TOPOL_COMMON::NRESRT,
                                      RESIDUES_COMMON::NRESTYP);
}

// Processor time of this process [s].
inline double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Processor time [s], user and system, of the child processes waited for
// so far.
inline double children_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return s(u.ru_utime) + s(u.ru_stime);
}

// Runs a peer written in Python (code, with the file as its one argument)
// under /usr/bin/python3 and returns the numbers it prints (its processor
// times [s]), or an empty list when the peer is not installed or fails.
inline std::vector<double> python_numbers(const char* code, const std::string& file) {
  char tmpl[] = "/tmp/velk_bench_peer_XXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd < 0) return {};
  const int rc = velk::process::run({"/usr/bin/python3", "-c", code, file}, fd);
  close(fd);
  std::vector<double> v;
  if (rc == 0) {
    std::ifstream in(tmpl);
    for (double s; in >> s;) v.push_back(s);
  }
  std::remove(tmpl);
  return v;
}

// The one number a Python peer prints, or a negative value without it.
inline double python_seconds(const char* code, const std::string& file) {
  const std::vector<double> v = python_numbers(code, file);
  return v.size() == 1 ? v[0] : -1.0;
}

// The median of a list of timings (the list is reordered).
inline double median(std::vector<double>& v) {
  if (v.empty()) return 0.0;
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

}  // namespace velk_bench
