// Test support: a chain of n atoms (1.5 A random steps, fixed seed, four
// atoms per residue) in the shared model state, with restraints of the kinds
// a real model holds, atom by atom: bonds, angles and dihedrals under bounds,
// harmonic, cosine and multiple-Gaussian terms, distances under every
// distance form, dihedral pairs under the binormal term, and static
// Lennard-Jones and Coulomb pairs, spread over several groups.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "definitions/model_common.h"
#include "objective_state.h"
#include "routines/alloc_routines.h"

namespace velk_test {

inline void mixed_restraint_model(int n) {
  namespace M = MODEL_COMMON;
  M::NATM = M::NATMP = M::NATMSP = n;
  M::NRES = (n + 3) / 4;
  M::NSS = 0;
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, M::NRES, n, 1.0f, 1, {});
  ALLOC_ROUTINES::UPDATE_MPAIRS(0, 60 * n, {});
  ALLOC_ROUTINES::UPDATE_MAXCNS(0, 20 * n);
  M::NATMS(1) = n;
  std::mt19937 rng(23);
  std::normal_distribution<float> g(0.0f, 1.0f);
  float x = 0, y = 0, z = 0;
  for (int i = 1; i <= n; ++i) {
    const float dx = g(rng), dy = g(rng), dz = g(rng);
    const float s = 1.5f / std::sqrt(dx * dx + dy * dy + dz * dz);
    x += dx * s;
    y += dy * s;
    z += dz * s;
    M::X(i) = x;
    M::Y(i) = y;
    M::Z(i) = z;
    M::ATMACC(i) = 0.0f;
    M::IATTYP(i) = 1 + i % 2;
    M::IATTA(i) = 0;
    M::CHARGE(i) = (i % 3 == 0 ? 0.4f : -0.2f);
    M::IRESATM(i) = (i + 3) / 4;
    M::INDATS(i, 1) = i;
    M::PICATM(i, 1) = true;
  }
  for (int r = 1; r <= M::NRES; ++r) M::IATMR1(r) = 4 * r - 3;
  std::vector<Rsr> list;
  for (int i = 1; i + 11 <= n; ++i) {
    const float u = 0.1f * static_cast<float>(i % 7);
    list.push_back({3, 0, 1, 1, {i, i + 1}, {1.5f, 0.02f}});
    list.push_back({3, 0, 2, 2, {i, i + 1, i + 2}, {1.9f + u, 0.05f}});
    list.push_back({1 + i % 2, 0, 2, 3, {i, i + 1, i + 2}, {1.6f + u, 0.1f}});
    list.push_back({7, 3, 3, 4, {i, i + 1, i + 2, i + 3}, {0.3f, 1.4f}});
    list.push_back({3, 0, 3, 8, {i, i + 1, i + 2, i + 3}, {-1.0f + u, 0.3f}});
    list.push_back({4, 2, 3, 9, {i, i + 1, i + 2, i + 3}, {0.3f, 0.7f, 0.5f + u, -1.5f, 0.4f, 0.6f}});
    list.push_back({4, 1, 2, 9, {i, i + 1, i + 2}, {1.0f, 1.8f, 0.3f}});
    list.push_back({4, 3, 1, 9, {i, i + 5}, {0.2f, 0.5f, 0.3f, 4.0f, 5.5f + u, 7.0f, 0.5f, 0.8f, 1.0f}});
    list.push_back({9, 2, 4, 11, {i, i + 1, i + 2, i + 3, i + 1, i + 2, i + 3, i + 4},
                    {0.6f, 0.4f, -1.0f, 0.8f, 2.0f, -2.5f, 0.5f, 0.7f, 0.6f, 0.4f, 0.2f, -0.3f}});
    for (int j = i + 2; j <= i + 9; ++j)
      list.push_back({1 + j % 3, 0, 1, 1 + j % 5, {i, j}, {0.9f * static_cast<float>(j - i), 0.5f}});
    if (i % 5 == 0) {
      list.push_back({5, 0, 1, 6, {i, i + 11}, {1.5f, 1.8f}});
      list.push_back({6, 0, 1, 7, {i, i + 10}, {0.5f, -0.4f}});
    }
  }
  clear_restraint_state(0);
  store_restraints(list);
}

}  // namespace velk_test
