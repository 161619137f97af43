// Fixed sizes of the residue-type, topology, dihedral, main-chain and
// secondary-structure libraries.
#pragma once

#include <array>
#include <string_view>

namespace RESIDUES_CONSTANTS {
constexpr int MRESTYP = 150;  // residue types
constexpr int MAPRES = 100;   // atoms of a residue topology entry
constexpr int MCNSRES = 200;  // bonds, angles, dihedrals, impropers or internal coordinates of an entry
constexpr int MDIHTYP = 9;    // dihedral types (alpha, phi, psi, omega, chi1..chi5)
constexpr int MDIHOPT = 4;    // optima of a dihedral
constexpr int MAXMNCH = 6;    // main-chain classes
constexpr int MSSTYP = 5;     // secondary-structure types
constexpr int MRESGRP = 5;    // residue groups of the residue-group library
constexpr int MRESCLS = 22;   // residue classes of the residue-group library

// Fixed inner sizes without a name of their own in messages.
constexpr int MSSRES = 11;    // residues of an ideal secondary-structure segment
constexpr int MWRESTYP = 21;  // residue groups of the main-chain weight tables and region map
constexpr int MPHIPSI = 36;   // phi and psi bins of the region map
constexpr int MNEIGH = 50;    // neighbours kept per residue

// The twenty standard amino acids' names and one-letter codes, in one
// order: for tables that name residues so without the residue library.
constexpr std::array<std::string_view, 20> STANDARD_NAMES = {"ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS",
                                                             "ILE", "LYS", "LEU", "MET", "ASN", "PRO", "GLN",
                                                             "ARG", "SER", "THR", "VAL", "TRP", "TYR"};
constexpr std::string_view STANDARD_CODES = "ACDEFGHIKLMNPQRSTVWY";
}  // namespace RESIDUES_CONSTANTS
