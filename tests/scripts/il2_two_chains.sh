#!/bin/sh
# Interleukin-2's heavy atoms twice, as chains A and B (B moved 80 A along
# x): a template of two disulfides, Cys58-Cys105 in each chain.
# usage: il2_two_chains.sh il2_heavy.pdb > il2_two.pdb
awk '/^ATOM/ { a = a substr($0, 1, 21) "A" substr($0, 23) "\n"
               b = b substr($0, 1, 21) "B" substr($0, 23, 8) sprintf("%8.3f", substr($0, 31, 8) + 80) substr($0, 39) "\n" }
     END { printf "%sTER\n%sTER\nEND\n", a, b }' "$1"
