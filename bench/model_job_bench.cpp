// The modelling job of examples/model_cytc.top (stereochemical, dihedral,
// phi/psi and distance restraints, conjugate gradients from two starts,
// the second through a schedule of residue spans) run as a user
// runs it, at four sizes: the example's 104-residue cytochrome c from one
// template, and targets made from shipped structures, each modelled on its
// own structure: three chains of 1tii (pymol-data, H, A and C: 320
// residues), two chains of 3v2u (t-coffee's examples, C and D: 1,030) and
// all four chains of 3v2u (1,841), the target being the residues the
// structure has.  A fifth job models all four chains of 3v2u with the
// structure's unobserved segments left as holes: the target is each
// chain's whole SEQRES sequence (1,916 residues), the template row has a
// gap wherever the structure lacks a residue (the missing residues of
// REMARK 465, inside the chains and at their ends), so the job builds
// those segments without template, as a user modelling the whole protein
// on its structure would.
// Per size: wall time of the whole job, per residue, the processor time
// (user and system) of the job's process, per residue, its largest
// resident size (from GNU time) per residue, and the share of each phase
// in the CPU time from the log's time marks (topology and starting
// coordinates, restraints, the starts, repairs and last minimisation
// together, output).  Each job larger than the example reports its
// processor time per residue over the example's (cpu_per_res/cytc, when
// the example ran first in the same run).
// The 1,841-residue job also reports its time over that of the 320-residue
// job when both ran (linear in the residues is 5.75).  How long conjugate
// gradients run depends on the structure, not only on its size: each job
// also reports its conjugate-gradient iterations and restraints (from the
// log), and the large job the ratio of time per restraint and iteration,
// which is 1 when each evaluation is linear in the restraints.
//
// The generated targets are several chains; their scripts are the example's
// with the file names changed: the atom room grows with the model, so no
// sizing comes before GENERATE_TOPOLOGY.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "support/process.h"

#ifdef VELK_MAIN_PROGRAM
namespace {

// The incremental CPU times of the log's time marks, in order.
std::vector<double> time_marks(const std::string& log) {
  std::vector<double> out;
  std::ifstream in(log);
  std::string line;
  const std::string key = "Total, incremental CPU time [sec]:";
  while (std::getline(in, line)) {
    const auto k = line.find(key);
    if (k == std::string::npos) continue;
    double total = 0.0, step = 0.0;
    if (std::sscanf(line.c_str() + k + key.size(), "%lf %lf", &total, &step) == 2) out.push_back(step);
  }
  return out;
}

// The sum of the optimiser's iterations and the number of restraints the
// last restraint command left, from the log.
std::pair<double, double> iterations_and_restraints(const std::string& log) {
  std::ifstream in(log);
  std::string line;
  double iterations = 0.0, restraints = 0.0;
  const std::string it_key = "Number of iterations", rsr_key = "Restraints before, now:";
  while (std::getline(in, line)) {
    if (line.rfind(it_key, 0) == 0) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) iterations += std::atof(line.c_str() + colon + 1);
    } else if (const auto k = line.find(rsr_key); k != std::string::npos) {
      double before = 0.0, now = 0.0;
      if (std::sscanf(line.c_str() + k + rsr_key.size(), "%lf %lf", &before, &now) == 2) restraints = now;
    }
  }
  return {iterations, restraints};
}

struct Job {
  const char* label;
  const char* pdb;     // the template structure (gzip-packed when it ends in .gz); null: the example itself
  const char* chains;  // its chains, in file order, that make the target
  bool holes = false;  // target: the chains' whole SEQRES sequences; else the residues observed
};
constexpr Job kJobs[] = {{"cytc_104", nullptr, ""},
                         {"1tii_HAC_320", "/usr/share/pymol/data/demo/1tii.pdb", "HAC"},
                         {"3v2u_CD_1030", "/usr/share/doc/t-coffee/examples/3V2U.pdb.gz", "CD"},
                         {"3v2u_ABCD_1841", "/usr/share/doc/t-coffee/examples/3V2U.pdb.gz", "ABCD"},
                         {"3v2u_ABCD_holes", "/usr/share/doc/t-coffee/examples/3V2U.pdb.gz", "ABCD", true}};

// Wall seconds of each job that ran, by label, and its restraints times
// conjugate-gradient iterations; processor seconds per residue.
std::map<std::string, double> g_wall, g_work, g_cpu_per_residue;

// One-letter code of a standard residue name; 0 for another.
char one_letter(std::string_view name) {
  static const std::map<std::string_view, char> codes = {
      {"ALA", 'A'}, {"ARG", 'R'}, {"ASN", 'N'}, {"ASP", 'D'}, {"CYS", 'C'}, {"GLN", 'Q'}, {"GLU", 'E'},
      {"GLY", 'G'}, {"HIS", 'H'}, {"ILE", 'I'}, {"LEU", 'L'}, {"LYS", 'K'}, {"MET", 'M'}, {"PHE", 'F'},
      {"PRO", 'P'}, {"SER", 'S'}, {"THR", 'T'}, {"TRP", 'W'}, {"TYR", 'Y'}, {"VAL", 'V'}, {"MSE", 'M'}};
  const auto it = codes.find(name);
  return it == codes.end() ? 0 : it->second;
}

// One residue of a chain: its number and insertion code (columns 23-27
// of an ATOM record), its one-letter code, and whether the structure has it.
struct Residue {
  int number;
  char icode;
  char code;
  bool observed;
};

// The residue number and insertion code of a text such as "-2", "112A";
// false for anything else.
bool residue_number(std::string_view text, int& number, char& icode) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  icode = ' ';
  if (!text.empty() && (text.back() < '0' || text.back() > '9')) {
    icode = text.back();
    text.remove_suffix(1);
  }
  if (text.empty()) return false;
  char* end = nullptr;
  const std::string digits(text);
  number = static_cast<int>(std::strtol(digits.c_str(), &end, 10));
  return end != nullptr && *end == 0;
}

// The alignment of the target with its own structure tmpl.pdb, from the
// ATOM residues of the chains, in file order, up to the first ENDMDL.
// Without holes the target is those residues.  With holes it is each
// chain's SEQRES sequence: the structure's missing residues (REMARK 465,
// first model) go in by residue number and stand as gaps in the template
// row; the chain's observed and missing residues must then spell its
// SEQRES.  Returns the target's residues; 0 when a residue is not
// standard, none is found or the missing residues do not fill SEQRES.
int write_alignment(const std::string& pdb, std::string_view chains, bool holes, const std::string& out) {
  std::ifstream in(pdb);
  std::string line, first, last, prev;
  std::vector<char> order;  // the chains in file order
  std::map<char, std::vector<Residue>> residues, missing;
  std::map<char, std::string> seqres;
  while (std::getline(in, line)) {
    if (line.rfind("ENDMDL", 0) == 0) break;
    if (line.rfind("SEQRES", 0) == 0 && line.size() > 19) {
      std::string name;
      for (std::istringstream words(line.substr(19)); words >> name;) {
        const char c = one_letter(name);
        seqres[line[11]] += c == 0 ? '?' : c;
      }
      continue;
    }
    if (line.rfind("REMARK 465", 0) == 0) {
      // "REMARK 465   M RES C SSSEQI": the model number may be blank.
      std::istringstream words(line.substr(10));
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      if (w.size() == 4 && w[0] != "1") continue;
      if (w.size() == 4) w.erase(w.begin());
      int number = 0;
      char icode = ' ';
      if (w.size() != 3 || w[1].size() != 1 || !residue_number(w[2], number, icode)) continue;
      const char c = one_letter(w[0]);
      if (c != 0) missing[w[1][0]].push_back({number, icode, c, false});
      continue;
    }
    if (line.rfind("ATOM  ", 0) != 0 || line.size() < 27) continue;
    const char chain = line[21];
    if (chains.find(chain) == std::string_view::npos) continue;
    const std::string id = line.substr(21, 6);
    if (id == prev) continue;
    const char c = one_letter(std::string_view(line).substr(17, 3));
    if (c == 0) return 0;
    int number = 0;
    char icode = ' ';
    if (!residue_number(std::string_view(line).substr(22, 5), number, icode)) return 0;
    if (residues.find(chain) == residues.end()) order.push_back(chain);
    residues[chain].push_back({number, icode, c, true});
    const std::string here = std::to_string(number) + (icode == ' ' ? "" : std::string(1, icode)) + ":" + chain;
    if (first.empty()) first = here;
    last = here;
    prev = id;
  }
  std::string target, tmpl;
  int n = 0;
  for (const char chain : order) {
    std::vector<Residue> row = residues[chain];
    if (holes) {
      // The missing residues by number among the observed ones (which stay
      // in file order).
      for (const Residue& m : missing[chain]) {
        const auto at = std::find_if(row.begin(), row.end(), [&](const Residue& r) {
          return r.number > m.number || (r.number == m.number && r.icode > m.icode);
        });
        row.insert(at, m);
      }
      std::string spelt;
      for (const Residue& r : row) spelt += r.code;
      if (spelt != seqres[chain]) return 0;
    }
    if (!target.empty()) {
      target += '/';
      tmpl += '/';
    }
    for (const Residue& r : row) {
      target += r.code;
      tmpl += r.observed ? r.code : '-';
      ++n;
    }
  }
  if (n == 0) return 0;
  std::ofstream ali(out);
  ali << ">P1;tmpl\nstructureX:tmpl.pdb:" << first << ":" << last << "::::\n" << tmpl << "*\n\n";
  ali << ">P1;target\nsequence:target::::::::\n" << target << "*\n";
  return n;
}

// The example's script for the target of job.ali; false when it does not
// name the target's code (not the modelling job this measures).
bool write_script(const std::string& example, const std::string& out) {
  std::ifstream in(example);
  std::ofstream top(out);
  std::string line;
  auto replace = [](std::string& s, std::string_view a, std::string_view b) {
    for (std::size_t k = s.find(a); k != std::string::npos; k = s.find(a, k + b.size())) s.replace(k, a.size(), b);
  };
  bool names_target = false;
  while (std::getline(in, line)) {
    replace(line, "cytc.ali", "job.ali");
    replace(line, "d1crj", "tmpl");
    replace(line, "cytc_target", "target");
    names_target = names_target || line.find("TARGET_CODE = 'target'") != std::string::npos;
    top << line << "\n";
  }
  return names_target;
}

void BM_ModelJob(benchmark::State& state, const Job* job) {
  namespace fs = std::filesystem;
  char dir[] = "/tmp/velk_model_job_XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const fs::path work(dir), examples = fs::path(VELK_SOURCE_DIR) / "examples";
  int residues = 104;
  std::string script = "model_cytc.top", log = "model_cytc.log";
  if (job->pdb == nullptr) {
    for (const char* name : {"model_cytc.top", "cytc.ali", "d1crj.pdb"}) fs::copy_file(examples / name, work / name);
  } else {
    const std::string src = job->pdb;
    if (access(job->pdb, R_OK) != 0) {
      fs::remove_all(work);
      state.SkipWithError("structure not installed");
      return;
    }
    if (src.size() > 3 && src.compare(src.size() - 3, 3, ".gz") == 0) {
      const int fd = open((work / "tmpl.pdb").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int rc = fd < 0 ? -1 : velk::process::run({"gzip", "-dc", src}, fd);
      if (fd >= 0) close(fd);
      if (rc != 0) {
        fs::remove_all(work);
        state.SkipWithError("cannot unpack the structure");
        return;
      }
    } else {
      fs::copy_file(src, work / "tmpl.pdb");
    }
    residues = write_alignment((work / "tmpl.pdb").string(), job->chains, job->holes, (work / "job.ali").string());
    if (residues == 0 || !write_script((examples / "model_cytc.top").string(), (work / "job.top").string())) {
      fs::remove_all(work);
      state.SkipWithError("cannot make the target");
      return;
    }
    script = "job.top";
    log = "job.log";
  }
  setenv("LIBS_LIB7v7", VELK_SOURCE_DIR "/lib/libs.lib", 1);
  setenv("VELK_LIB", VELK_SOURCE_DIR "/lib", 1);
  const fs::path here = fs::current_path();
  fs::current_path(work);
  const int devnull = open("/dev/null", O_WRONLY);
  std::vector<double> walls, cpus;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = velk_bench::children_cpu_seconds();
    if (velk::process::run({VELK_MAIN_PROGRAM, script}, devnull) != 0) {
      state.SkipWithError("the job failed");
      break;
    }
    cpus.push_back(velk_bench::children_cpu_seconds() - c0);
    walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  // The log's marks: topology, restraints, then one after each start,
  // repair stage and the last minimisation, and the output last.
  const std::vector<double> marks = time_marks(log);
  double cpu = 0.0;
  for (double m : marks) cpu += m;
  if (marks.size() >= 4 && cpu > 0.0) {
    state.counters["share_topology"] = marks.front() / cpu;
    state.counters["share_restraints"] = marks[1] / cpu;
    state.counters["share_optimisation"] = (cpu - marks.front() - marks[1] - marks.back()) / cpu;
    state.counters["share_output"] = marks.back() / cpu;
  }
  if (!cpus.empty()) {
    // Processor time of the job's process, the median run's.
    const double per_residue = velk_bench::median(cpus) / residues;
    g_cpu_per_residue[job->label] = per_residue;
    state.counters["cpu_ms_per_res"] = 1000.0 * per_residue;
    const auto example = g_cpu_per_residue.find("cytc_104");
    if (job->pdb != nullptr && example != g_cpu_per_residue.end() && example->second > 0.0)
      state.counters["cpu_per_res/cytc"] = per_residue / example->second;
  }
  state.counters["residues"] = residues;
  state.counters["cpu_s"] = cpu;
  state.counters["per_residue"] =
      benchmark::Counter(static_cast<double>(residues), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
  const auto [iterations, restraints] = iterations_and_restraints(log);
  state.counters["cg_iterations"] = iterations;
  state.counters["restraints"] = restraints;
  if (!walls.empty()) {
    const double wall = velk_bench::median(walls);
    g_wall[job->label] = wall;
    g_work[job->label] = iterations * restraints;
    state.counters["wall_s"] = wall;
    const auto small = g_wall.find("1tii_HAC_320");
    if (std::string_view(job->label) == "3v2u_ABCD_1841" && small != g_wall.end() && small->second > 0.0) {
      state.counters["time/time_320"] = wall / small->second;
      const double work = g_work["1tii_HAC_320"];
      if (work > 0.0 && iterations * restraints > 0.0)
        state.counters["per_work/per_work_320"] = (wall / (iterations * restraints)) / (small->second / work);
    }
  }
  // The resident size of one more run, as GNU time reports it.
  if (access("/usr/bin/time", X_OK) == 0 &&
      velk::process::run({"/usr/bin/time", "-f", "%M", "-o", "rss.txt", VELK_MAIN_PROGRAM, script}, devnull) == 0) {
    std::ifstream in("rss.txt");
    long kib = 0;
    if (in >> kib) {
      state.counters["max_rss_MiB"] = static_cast<double>(kib) / 1024.0;
      state.counters["rss_KiB_per_residue"] = static_cast<double>(kib) / residues;
    }
  }
  close(devnull);
  fs::current_path(here);
  fs::remove_all(work);
}
BENCHMARK_CAPTURE(BM_ModelJob, cytc_104, &kJobs[0])->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ModelJob, 1tii_HAC_320, &kJobs[1])->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ModelJob, 3v2u_CD_1030, &kJobs[2])->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ModelJob, 3v2u_ABCD_1841, &kJobs[3])->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ModelJob, 3v2u_ABCD_holes, &kJobs[4])->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
#endif
