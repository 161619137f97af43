// The modelling job of examples/model_cytc.top (stereochemical, dihedral,
// phi/psi and distance restraints, conjugate gradients from two starts,
// the second through a schedule of residue spans) run as a user
// runs it, at four sizes: the example's 104-residue cytochrome c from one
// template, and targets made from shipped structures, each modelled on its
// own structure: three chains of 1tii (pymol-data, H, A and C: 320
// residues), two chains of 3v2u (t-coffee's examples, C and D: 1,030) and
// all four chains of 3v2u (1,841).  Per size: wall time of the whole job,
// per residue, its largest resident size (from GNU time) per residue, and
// the share of each phase in the CPU time from the log's time marks
// (topology and starting coordinates, restraints, optimisation, output).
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
};
constexpr Job kJobs[] = {{"cytc_104", nullptr, ""},
                         {"1tii_HAC_320", "/usr/share/pymol/data/demo/1tii.pdb", "HAC"},
                         {"3v2u_CD_1030", "/usr/share/doc/t-coffee/examples/3V2U.pdb.gz", "CD"},
                         {"3v2u_ABCD_1841", "/usr/share/doc/t-coffee/examples/3V2U.pdb.gz", "ABCD"}};

// Wall seconds of each job that ran, by label, and its restraints times
// conjugate-gradient iterations.
std::map<std::string, double> g_wall, g_work;

// One-letter code of a standard residue name; 0 for another.
char one_letter(std::string_view name) {
  static const std::map<std::string_view, char> codes = {
      {"ALA", 'A'}, {"ARG", 'R'}, {"ASN", 'N'}, {"ASP", 'D'}, {"CYS", 'C'}, {"GLN", 'Q'}, {"GLU", 'E'},
      {"GLY", 'G'}, {"HIS", 'H'}, {"ILE", 'I'}, {"LEU", 'L'}, {"LYS", 'K'}, {"MET", 'M'}, {"PHE", 'F'},
      {"PRO", 'P'}, {"SER", 'S'}, {"THR", 'T'}, {"TRP", 'W'}, {"TYR", 'Y'}, {"VAL", 'V'}, {"MSE", 'M'}};
  const auto it = codes.find(name);
  return it == codes.end() ? 0 : it->second;
}

// The alignment of the target (the ATOM residues of the chains, in file
// order, up to the first ENDMDL) with its own structure tmpl.pdb; the
// number of residues, 0 when a residue is not standard or none is found.
int write_alignment(const std::string& pdb, std::string_view chains, const std::string& out) {
  std::ifstream in(pdb);
  std::string line, seq, first, last, prev;
  char prev_chain = 0;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.rfind("ENDMDL", 0) == 0) break;
    if (line.rfind("ATOM  ", 0) != 0 || line.size() < 27) continue;
    const char chain = line[21];
    if (chains.find(chain) == std::string_view::npos) continue;
    const std::string id = line.substr(21, 6);
    if (id == prev) continue;
    const char c = one_letter(std::string_view(line).substr(17, 3));
    if (c == 0) return 0;
    if (prev_chain != 0 && chain != prev_chain) seq += '/';
    seq += c;
    std::string number = line.substr(22, 5);
    number.erase(0, number.find_first_not_of(' '));
    number.erase(number.find_last_not_of(' ') + 1);
    const std::string here = number + ":" + std::string(1, chain);
    if (first.empty()) first = here;
    last = here;
    prev = id;
    prev_chain = chain;
    ++n;
  }
  std::ofstream ali(out);
  ali << ">P1;tmpl\nstructureX:tmpl.pdb:" << first << ":" << last << "::::\n" << seq << "*\n\n";
  ali << ">P1;target\nsequence:target::::::::\n" << seq << "*\n";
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
    residues = write_alignment((work / "tmpl.pdb").string(), job->chains, (work / "job.ali").string());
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
  std::vector<double> walls;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (velk::process::run({VELK_MAIN_PROGRAM, script}, devnull) != 0) {
      state.SkipWithError("the job failed");
      break;
    }
    walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  const std::vector<double> marks = time_marks(log);
  double cpu = 0.0;
  for (double m : marks) cpu += m;
  const char* phases[] = {"share_topology", "share_restraints", "share_optimisation", "share_output"};
  if (marks.size() == 4 && cpu > 0.0)
    for (int k = 0; k < 4; ++k) state.counters[phases[k]] = marks[static_cast<std::size_t>(k)] / cpu;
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

}  // namespace
#endif
