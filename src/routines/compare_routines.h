// Alignment tables: entry defaults and segments, the housekeeping that keeps
// the position table, its inverse, the character alignment and the residue
// tables of an alignment in step, and the summary of an alignment in the log.
//
// Two-dimensional tables are spans over column-stored arrays with a leading
// dimension LD: element (i, j) is t[(i-1) + LD*(j-1)].  A caller may pass a
// span that begins at a later entry's column to treat only the entries from
// there on.  Per-entry pair tables (RANGE, ALNCHN) hold two values per entry,
// entry k at [2(k-1)] and [2(k-1)+1]; segment tables (IRESS1N, IRESS2N,
// SEGIDN) have the leading dimension MAXSEG.  Texts keep their field length.
// The gap and chain-break characters are RESIDUES_COMMON::GAP1 and BRK1.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "definitions/types.h"

namespace COMPARE_ROUTINES {

// ---------------------------------------------------------------------------
// Entry defaults and segments

// Defaults of entries 1..n: kind := deftyp, atom-file code := the entry's
// code when its value is missing or blank, name and source "undefined",
// resolution and R-factor -1.0; with flag also range FIRST..LAST with chains
// "@" and blank.
void DEFALN(bool flag, std::string_view deftyp, int n, std::span<const std::string> codes,
            std::span<std::string> PROTTYP, TYPES::STRVARS& atmcodes, std::span<std::string> NAME,
            std::span<std::string> SOURCE, std::span<std::string> RANGE, std::span<std::string> ALNCHN,
            std::span<float> RESOL, std::span<float> RFACTR);

// Cuts entries 1..n into segments at chain-break characters (never an empty
// segment); segment 1 is named after the entry's first chain.  More than
// MAXSEG segments: message 223 and the rest of the entry stays in the last
// segment.
void DEFSEG(std::span<const std::string> CALN, std::span<const std::string> ALNCHN, std::span<int> IRESS1N,
            std::span<int> IRESS2N, int MAXSEG, int n, std::span<int> NSEGMN, std::span<std::string> SEGIDN,
            int MAXRES, std::span<const int> IALN, int NALN);

// DEFALN (flag true, kind "structureX") and DEFSEG (60 segments) when NOALN
// is true; nothing otherwise.
void DEFALI(bool NOALN, int n, std::span<const std::string> codes, std::span<std::string> PROTTYP,
            TYPES::STRVARS& atmcodes, std::span<std::string> NAME, std::span<std::string> SOURCE,
            std::span<std::string> RANGE, std::span<std::string> ALNCHN, std::span<float> RESOL,
            std::span<float> RFACTR, std::span<const std::string> CALN, std::span<int> IRESS1N,
            std::span<int> IRESS2N, std::span<int> NSEGMN, std::span<std::string> SEGIDN, std::span<const int> IALN,
            int NALN, int MAXRES, int MAXSEQ);

// ---------------------------------------------------------------------------
// Housekeeping

// Removes the positions where no entry has a residue (position table <= 0);
// map (LD values, optional) receives the new position of each old one.
void RM3EMPTY(std::span<int> IALN, int LD, int n, int& NALN, std::span<int> map = {});
// Empties cells [from, to) of an alignment's position and residue tables
// (no residue, a gap) in one pass over their contiguous storage: the tables
// are as large as the room asked for, far more cells than most alignments
// fill, and clearing them cell by cell cost most of a small file's reading.
void clear_cells(std::span<int> IALN, std::span<std::string> CALN, std::size_t from, std::size_t to);
// Removes the positions where every entry holds a gap character or a blank.
void RMEMPTY(std::span<int> IALN, std::span<std::string> CALN, int LD, int n, int& NALN);
// Moves each entry's non-gap positions to the front of its column.
void RM2EMPTY(std::span<int> IALN, std::span<std::string> CALN, int LD, int n, int NALN);
// Every chain-break character becomes the gap character.
void CLEAN_BREAKS(std::span<std::string> CALN, int LD, int n, int NALN);
// Of every run of chain-break characters only the first stays.
void RMBRKS(std::span<std::string> CALN, int LD, int n, int NALN);

// Residue counts, residue-to-position table, residue types and residue
// characters from the position table and the character alignment.
void NINVTYP(std::span<const int> IALN, std::span<const std::string> CALN, int LD, std::span<int> INVALN,
             std::span<int> IRESTYPN, std::span<std::string> CCALN, int NALN, int n, std::span<int> NRESN);
// The residue-to-position table, cleared first.
void NINVTYP2(std::span<const int> IALN, int LD, std::span<int> INVALN, int NALN, int n);
// The residue-to-position table, not cleared first.
void NINVALN(std::span<const int> IALN, int LD, int NALN, int n, std::span<int> INVALN);
// The character alignment and the residue-to-position table from the
// position table and the residue characters.
void RSTALN(std::span<const int> IALN, int LD, int n, int NALN, std::span<const std::string> CCALN,
            std::span<int> INVALN, std::span<std::string> CALN);

// Splits "range:chain" at its first colon: first := the part after it,
// second := the part before it.  Message 287 when there is no colon after
// the first column.
void RNGCHN(std::string& first, std::string& second, std::string_view input);

// ---------------------------------------------------------------------------
// Summary

// Writes the summary of an alignment to the log (output level 2 only):
// file name, length and one line per entry.  atmcodes holds the values the
// atom-file code list has; an entry beyond them shows a blank code.
void DESCALN(std::string_view fname, int NALN, int n, std::span<const std::string> codes, std::span<const int> NRESN,
             std::span<const int> NSEGMN, std::span<const std::string> atmcodes, std::span<const std::string> NAME);

}  // namespace COMPARE_ROUTINES
