// Density-map fitting routines: map files in the X-PLOR text layout, model
// reading and model density, fit scores and the list of best solutions,
// rigid-body moves and map rotation, the orientation and translation search
// and the search from one start.  All state is EM_COMMON.  Messages are
// fixed texts on unit 6 (standard output until a log is opened there) and,
// where said, on the fitting log; failures that end the run stop with status 1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "definitions/em_common.h"

namespace EM_ROUTINES {

// --- Map files and centre of mass, bounding box ---
// Reads one map: number 1 into GRID, any other into GRIDDOCK(map, ...).
void READ_GRID(std::string_view format, std::string_view file, int map);
// Writes NEWGRIDPROT as "<tag>.<format>" (first five characters of each).
void WRITE_GRID(int prot, std::string_view format, std::string_view tag);
void COM(int prot);        // centre of mass of the reference positions
void COMNEW(int prot);     // centre of mass of the working positions
void MINMAX(int prot);     // bounding box of the reference positions
void MINMAXNEW(int prot);  // bounding box of the working positions

// --- Models and model density ---
// Reads PROTS_NUM coordinate files; order 2 fits the proteins largest first.
void READ_PDB(int& maxatm, int order, const std::vector<std::string>& files);
void ZANDMASS(int prot, int atom);
// Density kinds: 1 SPHERE, 2 GAUSS, 3 HYBRID, 4 GAUSS_NORM, 5 TRACE.
void ATOM2DENS(int prot, float u, float res, int kind);
void CONVERT2MAP(int prot, float u, float res, std::string_view format, int kind);

// --- Scores and the best solutions ---
// Mode 1 quick atom score, 2 density score, 3 marks GRIDFLAG.
void CCF_PDB2MAP(int prot, double& score, float u, float res, int mode, int kind);
void APPLY_GRIDFILTER(int ix, int iy, int iz, double& value);
void APPLY_RHOFILTER(const velk::FArray<double, 3>& box, int dx, int dy, int dz, double& value);
void KEEP_BESTCCF(int prot, double score, int pos, int& restart);
void CCF_MAP2MAP(int prot, int lx, int ly, int lz, double& score);
void CCF_MAP2MAPNEW(int x1, int y1, int z1, int x2, int y2, int z2, double& score, int prot);

// --- Rigid-body moves and map rotation ---
void ROTATEANDTRANSLATEPDB(int prot, double phi, double teta, double psi, double& dx, double& dy, double& dz);
void BACKTOGRID(int prot, double& dx, double& dy, double& dz, float u);
void RAN_VEC(float vec[3]);
void RMSD_CALC(int p, int q, float& rmsd);
void ROTATEANDTRANSLATE(int map, int lx, int ly, int lz, double phi, double teta, double psi, double& sx,
                        double& sy, double& sz);
void ROTATEANDTRANSLATEMAP(int unused, double phi, double teta, double psi, double dx, double dy, double dz);
void MAP2MAP(int lx, int ly, int lz, int unused, float step, std::string_view logname);

// --- Orientation and translation search, search from one start ---
void PDB2MAP(float u, float step, std::string_view logname, int prot, float res, double& score, int& restart,
             int kind);
void TRANSLATE(float u, float step, std::string_view logname, float res, double& score, int prot, int k, int mode,
               double& best, int& restart, int kind);
void MONTECARLOMIN(double score, int prot, int k, double& previous, double dx, double dy, double dz);
void RUNSEARCH(double sx, double sy, double sz, double& score, float u, float step, std::string_view logname,
               float res, int mode, int prot, int start, std::string_view scorefile, int kind,
               std::string_view format);

// Starts the run-wide counters again (the kept-solution counter, the
// temperature, the saved step values, the deviation sums) and makes the
// next draw seed the generator from RANDOM_SEED.
void RESET_RUN();

}  // namespace EM_ROUTINES
