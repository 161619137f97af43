// Start-up, run and shut-down of grevo.  The script is read, compiled and
// run by the interpreter of the main program (TOP_ROUTINES) under grevo's
// profile: 12000 command lines of 512 characters, 50 routines, codes up to
// 100 dispatched to grevo's own front-ends, no script from standard input.
// The first line of the script chooses the output: "#EPSF" (any case) in
// columns 1-5 gives Encapsulated PostScript with the extension of columns
// 6-25 (".ps" when blank), anything else PostScript with ".ps".
#include "plot/grevo_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <iterator>
#include <string>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "plot/mol_common.h"
#include "plot/mol_libraries.h"
#include "plot/molecule_module.h"
#include "plot/page_routines.h"
#include "plot/ps_common.h"
#include "plot/ps_routines.h"
#include "plot/table_common.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "routines/top_routines_vars.h"
#include "routines/top_velk_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace GREVO {

namespace {

using namespace TOP_COMMON;

constexpr std::string_view VERSION = "GREVO 1.3.1";

// Run names of grevo not held by the interpreter state.
std::string DATE_START(20, ' ');  // start date and time
bool OUTPUT_OPEN = false;         // the output file has its header

// The end of every run: a normal end closes the output and writes the
// times; an error stop leaves the output without its trailer, and the log
// says that it is incomplete (or that it was not written at all: an
// output dropped because the job read its name as an input, or one that
// could not be written whole).
void closing(int status) {
  if (status == 0) {
    FINISH();
    return;
  }
  if (!OUTPUT_OPEN) return;
  OUTPUT_OPEN = false;
  const std::string out(velk::trimmed(PS_COMMON::PSOUT));
  const bool kept = velk::units::close(PS_ROUTINES::PSUNIT);
  velk::units::write_line(6, "closeps_W> the run stopped on an error: the output " + out +
                                 (kept ? " is incomplete (no trailer, no %%EOF)" : " is not written"));
}

// Outputs closed on an error stop are named in the log by the shared
// report, the PostScript file excepted: closing() names it.
velk::units::StoppedOutputHook g_shared_stopped_report = nullptr;
void stopped_output(int unit, const std::string& name, bool kept) {
  if (unit != PS_ROUTINES::PSUNIT && g_shared_stopped_report) g_shared_stopped_report(unit, name, kept);
}

void no_hook() {}

// A label item word of LABEL_ATOMS stays a word: 'ATOM_TYPE' is also the
// name of SELECT_ATOMS' atom-name keyword, whose values it would stand for.
bool label_word_as_written(int index, std::string_view word) {
  return index == MOLECULE_MODULE::LABEL_ITEMS_VARIABLE &&
         std::ranges::find(MOLECULE_MODULE::LABEL_WORDS, word) != std::end(MOLECULE_MODULE::LABEL_WORDS);
}

// Keywords of grevo named otherwise than the main program's, because a
// value word of a grevo command bears the main program's name (LEGEND_TYPE
// = 'LINE', ACCESS = 'APPEND'); and ATOM_TYPES, the name the atom-name
// keyword of SELECT_ATOMS had for a time.
std::string_view renamed_keyword(std::string_view word) {
  if (word == "LINE") return "TEXT_LINE";
  if (word == "APPEND") return "APPEND_COLUMNS";
  if (word == "ATOM_TYPES") return "ATOM_TYPE";
  return {};
}

}  // namespace

void PLOT_MESSAGE(int level, bool force, bool error, int stop, std::string_view routine, std::string_view text) {
  if (level < 1 || level > 4) {
    velk::units::write_line(6, "iowr____E> iwhat out of range: " + velk::fmt_I(level, 5));
    velk::end_run(1);
  }
  if (force || IO_ROUTINES::WRT_LEVEL(level)) {
    std::string name = velk::fit(routine, 7);
    for (char& c : name)
      if (c == ' ') c = '_';
    std::string line = name + (level == 3 ? "_W> " : level == 4 ? "_E> " : "__> ");
    std::size_t p = text.find('$');
    line += text.substr(0, p);
    velk::units::write_line(6, line);
    while (p != std::string_view::npos) {
      text.remove_prefix(p + 1);
      p = text.find('$');
      velk::units::write_line(6, std::string(11, ' ') + std::string(text.substr(0, p)));
    }
  }
  IO_ROUTINES::RECOVER(error ? stop : 0);
}

[[noreturn]] void STOP(std::string_view routine, std::string_view text) {
  std::string name = velk::fit(routine, 7);
  for (char& c : name)
    if (c == ' ') c = '_';
  velk::units::write_line(6, name + "_E> " + std::string(text));
  velk::end_run(1);
}

[[noreturn]] void STOP(std::string_view line) {
  velk::units::write_line(6, line);
  velk::end_run(1);
}

void CMDSPEC() {}

TOP_COMMON::Profile profile() {
  TOP_COMMON::Profile p;
  p.maxact = 12000;
  p.lenact = 512;
  p.maxrout = 50;
  p.maxlbl = 30;
  p.maxloop = 30;
  p.maxlev = 20;
  p.highest_code = 100;
  p.echo_prefix = "TOP______>";
  p.tag = "TOP";
  p.echo_needs_level1 = true;
  p.front_end = GREVO_ACT_ROUTINES::DISPATCH;
  p.before_command = no_hook;
  p.after_command = no_hook;
  p.time_marks = false;
  p.word_as_written = label_word_as_written;
  p.renamed_keyword = renamed_keyword;
  return p;
}

void HEAD(int u) {
  using velk::units::write_line;
  write_line(u, "");
  write_line(u, std::string(36, ' ') + "GREVO");
  write_line(u, "");
  write_line(u, std::string(30, ' ') + "POSTSCRIPT GRAPHICS");
  write_line(u, std::string(35, ' ') + std::string(VERSION));
  write_line(u, "");
  write_line(u, std::string(50, ' ') + "v");
  write_line(u, "          Plots of tables, arrays and molecules for the modelling package,");
  write_line(u, "          free software of the package's authors.");
  write_line(u, "");
  write_line(u, std::string(45, ' ') + "v");
  write_line(u, "          Written by the package's plotting team.");
  write_line(u, "");
  write_line(u, "");
  write_line(u, "GREVO is compiled for:");
  write_line(u, "  Maximum number of points in a curve              : " + velk::fmt_I(600000, 10));
  write_line(u, "  Maximum number of curves                         : " + velk::fmt_I(40, 10));
  write_line(u, "  Maximum dimensions of the DPLOT array            : " + velk::fmt_I(500, 10) + velk::fmt_I(500, 10));
  write_line(u, "");
  write_line(u, "");
}

void TOPINIT() {
  using namespace PS_COMMON;
  // Library file names.
  // Room for a full path; a library directory too long for the names is
  // refused, never cut.
  const std::string lib(velk::trimmed(LIBDIR));
  if (static_cast<int>(lib.size()) + 11 > PS_COMMON::LENPSNAME)
    STOP("topinit", "library directory too long for its file names: " + lib);
  MOL_COMMON::VDWLIB = velk::fit(lib + "egromos.vdw", PS_COMMON::LENPSNAME);
  MOL_COMMON::BRKLIB = velk::fit(lib + "egromos.brk", PS_COMMON::LENPSNAME);
  PSINI = velk::fit(lib + "psgl.ini", PS_COMMON::LENPSNAME);
  MOL_COMMON::DRAWLIB = velk::fit(lib + "3d.lib", PS_COMMON::LENPSNAME);

  // The PostScript settings.
  PS_ROUTINES::INITPS();

  // The first line of the script file, as named (no search).
  std::string script(velk::trimmed(COMMFILE));
  if (script.size() < 4 || script.compare(script.size() - 4, 4, ".top") != 0) script += ".top";
  int ios = 0;
  IO_ROUTINES::OPENF5(11, script, "OLD", "SEQUENTIAL", "FORMATTED", 1, 1, ios);
  std::string first;
  if (ios != 0 || velk::units::read_line(11, first) != 0) STOP("topinit", "end of file reading the first line of " + script);
  velk::units::close(11);
  first = velk::fit(first, 25);
  std::string mode = first.substr(0, 5);
  std::string ext = first.substr(5, 20);

  // The output mode.
  STRING_ROUTINES::UPPER(mode);
  std::string extension;
  if (mode == "#EPSF") {
    LOGA = true;
    extension = velk::len_trim(ext) == 0 ? std::string(".ps") : ext;
    velk::units::write_line(6, "top.ini__> Encapsulated PostScript");
    PS_ROUTINES::INITBB();
    // The bonds command reads logical variable 38.
    if (VARS.LOGS.N >= 38 && VARS.LOGS.DAT.ubound() >= 38)
      ALLOC_ROUTINES::SET1LOGVARS(VARS.LOGS.DAT(38), 1, false, "topinit");
  } else {
    LOGA = false;
    extension = ".ps";
    velk::units::write_line(6, "top.ini__> PostScript");
  }

  // The output file: the script's root in the current directory.
  std::string root(256, ' ');
  STRING_ROUTINES::ROOTFN(COMMFILE, root);
  std::string name(256, ' ');
  STRING_ROUTINES::CONCAT(root, extension, name);
  if (velk::len_trim(name) > PS_COMMON::LENPSNAME)
    STOP("topinit", "output file name too long: " + std::string(velk::trimmed(name)));
  PSOUT = velk::fit(velk::trimmed(name), PS_COMMON::LENPSNAME);
  // The output never takes the place of the script (whose commands are
  // read after this) or of the log; inputs read later that are the output
  // are refused when they are opened.
  if (velk::units::same_file(script, std::string(velk::trimmed(PSOUT)))) {
    IO_ROUTINES::WRTMSG(881, "topinit", {.stop = 1, .I1 = PS_ROUTINES::PSUNIT, .S1 = velk::trimmed(PSOUT)});
    velk::end_run(1);
  }

  // Its header.
  PS_ROUTINES::HEADPS(velk::trimmed(PSOUT), DATE_START);
  OUTPUT_OPEN = true;

  // The molecule libraries.
  MOL_LIBRARIES::RDGRBRK(11, 6, MOL_COMMON::BRKLIB);
  MOL_LIBRARIES::READVDW(11, 6, MOL_COMMON::VDWLIB);
  MOL_LIBRARIES::RDDRAW(11, 6, MOL_COMMON::DRAWLIB);

  // An empty table.
  TABLE_COMMON::NSCLM = 0;
  TABLE_COMMON::NCLM = 0;
}

const std::string& START_DATE() { return DATE_START; }

void FINISH() {
  // The output file with its trailer (and box), the last page
  // stamped.
  if (OUTPUT_OPEN) {
    PAGE_ROUTINES::STAMP();
    const auto& b = PS_COMMON::BBOX;
    PS_ROUTINES::CLOSEPS(1, velk::trimmed(PS_COMMON::PSOUT), b[0], b[1], b[2], b[3]);
    OUTPUT_OPEN = false;
  }
  // The times.
  std::string now(24, ' ');
  IO_ROUTINES::DATTIM(now);
  velk::units::write_line(6, "");
  velk::units::write_line(6, "Starting time: " + DATE_START);
  velk::units::write_line(6, "Closing time : " + now.substr(0, 20));
}

namespace {

int run(int argc, char** argv) {
  // An option word ("--help", "-v") names no script, and grevo reads no
  // script from standard input ("-"): answering it with a log named after
  // it, or with the default script, would hide the mistake.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') {
      std::fputs("usage: grevo script[.top]   (no argument: grevo.top)\n", stderr);
      velk::end_run(1);
    }
  }

  TOP_ROUTINES::USE_PROFILE(profile());
  velk::set_closing_hook(closing);
  g_shared_stopped_report = velk::units::set_stopped_output_hook(stopped_output);
  MSG_NUMBERED = false;

  // The variable store; no stop threshold until top.ini gives one.
  TOP_ROUTINES::init_store(VARS);
  IO_ROUTINES::set_control_value(7, 1, 0);
  IO_ROUTINES::set_control_value(8, 1, 0);

  // Script name and job root.
  velk::assign_field(COMMFILE, argc == 2 ? std::string_view(argv[1]) : std::string_view("grevo"));
  velk::assign_field(JOB, TOP_ROUTINES::job_name(COMMFILE));

  // The log.
  int ios = 0;
  IO_ROUTINES::OPENF5(6, std::string(velk::trimmed(JOB)) + ".log", "REPLACE", "SEQUENTIAL", "FORMATTED", 2, 1, ios);

  // Library and program directories, the ini file.
  const char* lib = std::getenv("LIB_GREVO");
  if (!lib || velk::len_trim(lib) == 0)
    PLOT_MESSAGE(4, true, true, 1, "TOP",
           "Environment variable for application directory undefined.Program probably not installed correctly.");
  const char* bin = std::getenv("BIN_GREVO");
  velk::assign_field(LIBDIR, std::string(velk::trimmed(lib)) + "/");
  velk::assign_field(TOPDIR, LIBDIR);
  velk::assign_field(BINDIR, std::string(bin ? velk::trimmed(bin) : std::string_view()) + "/");
  velk::assign_field(INIFIL, std::string(velk::trimmed(LIBDIR)) + "top.ini");

  // The start date.
  std::string now(24, ' ');
  IO_ROUTINES::DATTIM(now);
  DATE_START = now.substr(0, 20);

  // The interpreter's message library, the command table and the
  // keyword variables.
  velk::assign_field(MSGLIB, std::string(velk::trimmed(LIBDIR)) + "messages.lib");
  if (!IO_ROUTINES::FILEXS(MSGLIB)) STOP("TOP", "message library not found: " + std::string(velk::trimmed(MSGLIB)));
  TOP_VELK_ROUTINES::RDMSG(6, 11, std::string(velk::trimmed(MSGLIB)), MSG_LEVEL, MSG_STOP, MSG_I1, MSGS, 1, MSG_LEN,
                           MAXMSG, MAXMSGCHR);
  if (!IO_ROUTINES::FILEXS(INIFIL)) STOP("openf5", "file does not exist: " + std::string(velk::trimmed(INIFIL)));
  TOP_ROUTINES::RDITOP(11, CMDLST, INIFIL, NTYPCOM, VARS, CALLED, LIBDIR, JOB, 0);
  PLOT_MESSAGE(2, false, false, 0, "TOP", "TOP initialized.");

  // The banner.
  if (IO_ROUTINES::WRT_LEVEL(1)) HEAD(6);

  // The script's text streams are closed.
  IOOPND.fill(false);

  // The plotting state and the output file.
  PLOT_MESSAGE(2, false, false, 0, "TOP", velk::fit("Initializing application grevo", 45));
  TOPINIT();

  // The rest of the start-up and the main loop.
  TOP_ROUTINES::RUN_TOP();
  PLOT_MESSAGE(2, false, false, 0, "TOP", "EXIT(0).");
  velk::end_run(0);
}

}  // namespace

int TOP1(int argc, char** argv) {
  return IO_ROUTINES::RUN_GUARDING_MEMORY("TOP", [&] { return run(argc, argv); });
}

}  // namespace GREVO
