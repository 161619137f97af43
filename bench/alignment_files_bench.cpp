// Reading and writing a PIR alignment of 250 entries of 700 positions as
// read_alignment and write_alignment do: the counting pass, the real read
// with its completion (segments, cleaning, residue tables and check), and
// the write with the chain breaks put back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "commands/read_alignment_module.h"
#include "commands/write_alignment_module.h"
#include "definitions/top_common.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_velk_routines.h"
#include "support/units.h"

namespace {

// The two benchmarks share one generated PIR file and one set of flat buffers sized from these
// limits. kMaxRes and kMaxSeq are also passed to the reader as the array bounds, and the writer
// gets kMaxRes, so buffers and calls must change together.
constexpr int kEntries = 250, kLength = 700, kMaxRes = kLength + 60, kMaxSeq = kEntries + 2;

// Owns a temporary file by name. As a static object it deletes the file at normal program exit; an
// empty path means there is nothing to delete.
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// Entries of gaps, residues and one chain break each, in lines of 75.
const std::string& pir_file() {
  // Built on the first call and reused afterwards, so both benchmarks read identical input.
  static TempFile file;
  if (!file.path.empty()) return file.path;
  // mkstemp overwrites the X's in place, so this must be a writable array. Its descriptor is
  // closed at once because the file is reopened by name.
  char tmpl[] = "/tmp/velk_bench_aln_XXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd >= 0) close(fd);
  file.path = tmpl;
  std::FILE* f = std::fopen(tmpl, "w");
  const char* aa = "ACDEFGHIKLMNPQRSTVWY";
  for (int e = 0; e < kEntries; ++e) {
    std::fprintf(f, ">P1;entry%d\nsequence:entry%d:::::name %d:source:-1.00:-1.00\n", e, e, e);
    std::string s;
    // Gaps fall every 17 positions and shift by one from entry to entry. The gap test comes first:
    // in entry 7, position 350 gives 357 = 21 x 17, so it holds a gap and not the break.
    for (int i = 0; i < kLength; ++i) s += (i + e) % 17 == 0 ? '-' : (i == 350 ? '/' : aa[(i * 7 + e) % 20]);
    // 700 positions make nine lines of 75 and a last one of 25, which substr shortens by itself.
    for (int i = 0; i < kLength; i += 75) std::fprintf(f, "%s\n", s.substr(i, 75).c_str());
    std::fprintf(f, "*\n\n");
  }
  std::fclose(f);
  return file.path;
}

void setup_once() {
  // The library may call a benchmark function several times while it settles the iteration count,
  // so the set-up is guarded.
  static bool done = false;
  if (done) return;
  done = true;
  velk_bench::quiet_messages();
  velk_bench::residue_types();
  // The residue check reports every '/' position; warnings do not stop.
  IO_ROUTINES::set_control_value(7, 1, 99);
}

struct Alignment {
  // Members are initialised in declaration order, so ialn must stay ahead of the copies made from
  // it.
  std::vector<int> ialn = std::vector<int>(kMaxRes * kMaxSeq), invaln = ialn, irestyp = ialn;
  std::vector<std::string> caln = std::vector<std::string>(kMaxRes * kMaxSeq, "-"), ccaln = caln;
  std::vector<std::string> kind = std::vector<std::string>(kMaxSeq, std::string(80, ' ')), name = kind, source = kind;
  std::vector<std::string> range = std::vector<std::string>(2 * kMaxSeq, "     "), chains = std::vector<std::string>(2 * kMaxSeq, " ");
  std::vector<float> resol = std::vector<float>(kMaxSeq), rfactr = resol;
  std::vector<std::string> comment = std::vector<std::string>(50, std::string(80, ' '));
  std::vector<std::string> segid = std::vector<std::string>(60 * kMaxSeq, std::string(20, ' '));
  std::vector<int> s1 = std::vector<int>(60 * kMaxSeq), s2 = s1, nresn = std::vector<int>(kMaxSeq), nsegmn = nresn;
  // A plain bool array, because std::vector<bool> packs its bits and cannot be viewed as a
  // std::span<bool>.
  std::unique_ptr<bool[]> codein = std::make_unique<bool[]>(kMaxSeq);
  TYPES::STRVARS codes, atm;
  int nseq = 0, naln = 0, ncomment = 0, ieof = 0;

  void read(bool counting) {
    // Every pass starts again from the single code "all", not from what an earlier pass left in
    // codes.
    ALLOC_ROUTINES::SETDIM1STRVARS(codes, 0, "bench");
    ALLOC_ROUTINES::SET1STRVARS(codes, 1, "all", "bench");
    READ_ALIGNMENT_MODULE::READ_ALIGNMENT(
        20, 13, pir_file(), nseq, codes, kMaxRes, kMaxSeq, ialn, naln, caln, true, "PIR", nresn, irestyp, invaln,
        ccaln, kind, atm, name, source, range, chains, resol, rfactr, comment, ncomment, 50,
        std::span<bool>(codein.get(), kMaxSeq), "@", segid, s1, s2, nsegmn, "./", false, false, false, false, true,
        true, ieof, counting);
  }
};

void BM_ReadAlignment(benchmark::State& state) {
  setup_once();
  Alignment a;
  for (auto _ : state) {
    a.read(true);
    a.read(false);
    benchmark::DoNotOptimize(a.naln);
  }
  state.counters["entries"] = a.nseq;
  state.counters["positions"] = a.naln;
}
BENCHMARK(BM_ReadAlignment)->Unit(benchmark::kMillisecond);

void BM_WriteAlignment(benchmark::State& state) {
  setup_once();
  Alignment a;
  // One real read outside the loop supplies the data, so only writing is timed.
  a.read(false);
  std::vector<std::string> codes, atm;
  // The writer is given plain string vectors, filled here from the 1-based code lists.
  for (int k = 1; k <= a.nseq; ++k) {
    codes.push_back(ALLOC_ROUTINES::GET1STRVARS(a.codes, k));
    atm.push_back(ALLOC_ROUTINES::GET1STRVARS(a.atm, k));
  }
  char tmpl[] = "/tmp/velk_bench_out_XXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd >= 0) close(fd);
  // Zero-filled inputs; the factor 4 matches the 4 passed after prof.
  std::vector<float> acc(kMaxRes), prof(kMaxRes * 4);
  for (auto _ : state) {
    WRITE_ALIGNMENT_MODULE::WRITE_ALIGNMENT(14, 6, tmpl, "PIR", a.ialn, a.caln, a.nseq, kMaxRes, a.naln, codes,
                                            a.kind, atm, a.name, a.source, a.range, a.chains, a.resol, a.rfactr,
                                            a.comment, a.ncomment, a.nsegmn, a.s2, a.segid, 60, false, 0, acc, "",
                                            prof, 4, true);
  }
  std::remove(tmpl);
}
BENCHMARK(BM_WriteAlignment)->Unit(benchmark::kMillisecond);

}  // namespace
