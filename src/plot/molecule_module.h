// MOLECULE_MODULE: the molecule commands of the plotting program.  One
// molecule at a time (MOL_COMMON) is read from PDB atom records or bare
// coordinates and typed by the residue and radius libraries; atom sets,
// bonds and drawing features are chosen for it; it is moved, rotated and
// written back; and it is drawn as balls and sticks with atom labels.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace MOLECULE_MODULE {

// ---------------------------------------------------------------------------
// Reading and typing.

// Residue type of a residue name in the plotting program's fixed table
// (1 ALA ... 20 TYR; ASX 12, GLX 14, UNK 6), 0 for any other name.
int residue_type(std::string_view name);
// Residue type of a one-letter code in the same table ("ACDEFGHIKLMNPQRSTVWY"),
// 0 for any other text.
int ICHR2INT(std::string_view code);
// One-letter code of a residue name, "#" outside the 20 standard residues.
std::string residue_code(std::string_view name);
// True for a hydrogen atom name ("HB2", "1HB", "2HG1").
bool ISHYDROGEN(std::string_view name);

// The readers fill the molecule state (MOL_COMMON); iu is the input unit,
// iout the log unit.  More atoms or residues than the molecule holds, or a
// field that is not a number, end the run with a message.
void READBRK(int iu, int iout, std::string_view file);
void RDXYZ(int iu, int iout, std::string_view file);
// Gives every atom of the molecule its contact-radius type.
void ATMTYPE();
// Reads a molecule (code 48).
void ACT48();

// ---------------------------------------------------------------------------
// Atom sets, features and bonds.

// The keyword values of an atom selection.
struct Selection {
  float sphere_radius = 0.0f;
  std::string centre_residue, centre_atom;
  std::string search;                // "SPHERE" or a segment search
  std::string segment_first, segment_last;
  int step = 1;
  float slab[5] = {0, 0, 0, 0, 0};
  std::string res_type, atom_type, mode, for_sets, from_sets, status;
  int pen = 1;
  float grey = 0.0f, radius = 0.0f, scale = 1.0f;
};
// The keyword values of the atom selection command.
Selection selection_keywords();
// Changes the three atom sets and the features of displayed atoms.
void SELATM(const Selection& s);
// Atom selection (code 71).
void ACT71();

// Euclidean distance.
float DIST(float x1, float y1, float z1, float x2, float y2, float z2);
// Builds bonds among the "BONDING" atoms: kinds "COVALENT" and/or
// "SEQUENTIAL"; length limits dmin, dmax, or undefined for the limits from
// the contact radii.  Returns the index of the first new bond.
int CALC_CONN(bool append, std::string_view kinds, float dmin, float dmax);
// The bond searches over an atom list (1-based atom indices).
void GETCOV(std::span<const int> list, float dmin, float dmax);
void GETSEQ(std::span<const int> list, float dmin, float dmax);
void GETSEQ2(std::span<const int> list);
// Bonds (code 51).
void ACT51();
// Gives atoms after the first skip the pen and grey of their type.
void SETDCOL(int skip);
// Type colours (code 52).
void ACT52();
// Feature fills: elements 1 to n; listed elements; listed radii times a
// scale; every radius from its type's contact radius.
void SETIFEAT2(std::span<int> a, int n, int value);
void SETRFEAT2(std::span<float> a, int n, float value);
void SETIFEAT(std::span<int> a, std::span<const int> list, int n, int value);
void SETRFEAT(std::span<float> a, std::span<const int> list, int n, float value);
void SETRAD(std::span<float> r, std::span<const int> list, int n, float value, float scale);
void SETDRAD(std::span<float> r, int natm, float scale);
// Bond type 1 for bonds nbefore+1 to last.
void BNDTYP(std::span<int> type, int last, int nbefore);

// ---------------------------------------------------------------------------
// Moving and writing.

// Checks a rotation matrix (column-major, m(i,j) at [(j-1)*3+i-1]), reports
// a determinant far from 1, and replaces it by the nearest orthogonal
// matrix.  A singular matrix ends the run with a message.
void ORTHOG(std::span<float, 9> r);
// The replacement alone.
void RENORM(std::span<float, 9> r);
// Arc cosine of x clamped into -1..1 (x is clamped in place).
float ACOSFIX(float& x);
// Writes the molecule as PDB atom records.
void WRITBRK(int unit, std::string_view file);
void ACT54();
void ACT56();
void ACT57();
void ACT58();
void ACT64();

// ---------------------------------------------------------------------------
// Drawing.

// The perspective of a drawing: switch, projection distance D, eye
// distance E and the window's largest z.
struct Perspective {
  bool on = false;
  float d = 0.0f, e = 0.0f, zmax = 0.0f;
  // Factor D / (zmax - z + D + E), 1 with the switch off; a point at or
  // behind the eye ends the run with a message.
  float factor(float z) const;
};
Perspective perspective_keywords();
float PERSP(const Perspective& p, float c, float z);
// Rotates n points (x, y, z triples) by Rz(g) Ry(-b) Rx(a), degrees.
void ROT_3D(std::span<float> xyz, int n, float a, float b, float g);
// Stick end points on the ball outlines.
void CALC_SLB(const Perspective& p, const float p1[3], const float p2[3], float r1, float r2, float f, float w,
              float s1[3], float s2[3]);
// Outline of a stick: 4 points, or 13 with the cap at the far end.
int CALC_BOND(const Perspective& p, const float p1[3], const float p2[3], float r1, float r2, float f, float w,
              float taper, std::span<float> ox, std::span<float> oy);
int CALC_CAP(const float s1[3], const float s2[3], float h1, std::span<float> ox, std::span<float> oy);
// Bonds touching each displayed atom: ends[p] is one past the last entry of
// display position p (0-based) in entries.
void BOND_LIST(std::span<const int> display, std::vector<int>& ends, std::vector<int>& entries);
// Display positions (0-based) by ascending z.
std::vector<int> RANK_SEQ(std::span<const int> display);
void LINE_EQ(float x1, float y1, float x2, float y2, float& slope, float& intercept, bool& vertical);
void DRAW_AT(const Perspective& p, int atom);
void DRAW_BOND(const Perspective& p, int bond);
void DRAW_BALL_STICK(const Perspective& p);
// Labels of the "LABELLING" atoms from the label item words.
void LABATM(std::span<const std::string> items);
// The label item words LABATM looks for.  "ATOM_TYPE" is also the name of
// the atom-name keyword of SELECT_ATOMS; the assignment keeps these words
// as written in the label items (LABEL_ATOMS' keyword, string 42).
inline constexpr std::string_view LABEL_WORDS[] = {"ATOM_INDEX",  "RESIDUE_INDEX", "RESIDUE_NUMBER",
                                                   "ATOM_TYPE",   "RESIDUE_TYPE3", "RESIDUE_TYPE1"};
constexpr int LABEL_ITEMS_VARIABLE = 42;
void PLTLAB(const Perspective& p, int placement, int font);
void ACT49();
void ACT50();

}  // namespace MOLECULE_MODULE
