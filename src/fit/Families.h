#pragma once
// The traits of the ten families, in catalog order: one table that the
// catalog, the set-up dialogues, the batch fit, the solve and the checks
// all read, in place of a switch in each of them.

#include <cstdint>

#include "fit/Fit.h"

// How the x range maps onto a family's argument x' = (x - xmin)/len + xequivmin.
enum class MappingKind : uint8_t {
  Equivalents,        // the argument values at xmin and xmax are asked for (default: xmin, xmax)
  BesselEquivalents,  // the same, from 0 and 1, with the Bessels' limits
  Cycles,             // the periods over the x range are asked for (default 1)
  Shift,              // x' = x - xmin (the Gaussian)
};

struct FamilyTraits {
  ::Species Species;            // the family
  const char* name;             // its catalog name, which also gives its letter
  char letter;                  // its catalog key
  const char* formula;          // its one-line formula as the catalog shows it
  const char* background_formula;  // with the background term (--refine --background); null: none
  MappingKind mapping;          // how x maps onto the argument
  bool log_linear;              // fitted as a polynomial in ln y (Exponential, Gaussian)
  int fixed_terms;              // the terms of a log-linear form; 0: 2..12 are asked for
  bool polynomial;              // the basis functions are polynomials in x'
  bool bounded;                 // the basis functions are bounded by 1 (sines, cosines, Bessel functions)
};

inline constexpr int kFamilyCount = 10;

// In catalog order: the sixth row (Bessels) is Species 7, the seventh
// (Tchebychev) 5, the eighth (Legendre) 6.
inline constexpr FamilyTraits kFamilies[kFamilyCount] = {
    {Species::Powerseries, "Powerseries", 'P', " y = a0 + a1*x/len + a2*(x/len)^2 + . . . ", nullptr,
     MappingKind::Equivalents, false, 0, true, false},
    {Species::Sines, "Sines", 'S', " y = a0 + a1*sin(x/len) + a2*sin(2*x/len) + . . . ", nullptr, MappingKind::Cycles,
     false, 0, false, true},
    {Species::Cosines, "Cosines", 'C', " y = a0 + a1*cos(x/len) + a2*cos(2*x/len) + . . . ", nullptr,
     MappingKind::Cycles, false, 0, false, true},
    {Species::Fourier, "Fourier", 'F', " y = a0 + a1*sin(x/len) + a2*cos(x/len) + . . . ", nullptr,
     MappingKind::Cycles, false, 0, false, true},
    {Species::Oddsines, "Oddsines", 'O', " y = a0*sin(x/len) + a1*sin(3*x/len) + . . .", nullptr, MappingKind::Cycles,
     false, 0, false, true},
    {Species::Bessels, "Bessels", 'B', " y = a0*J0(x/len) + a1*J1(x/len) + . . . ", nullptr,
     MappingKind::BesselEquivalents, false, 0, false, true},
    {Species::Tchebychev, "Tchebychev", 'T', " y = a0*T0(x/len) + a1*T1(x/len) + . . . ", nullptr,
     MappingKind::Equivalents, false, 0, true, false},
    {Species::Legendre, "Legendre", 'L', " y = a0*P0(x/len) + a1*P1(x/len) + . . . .", nullptr,
     MappingKind::Equivalents, false, 0, true, false},
    {Species::Exponential, "Exponential", 'E', " y = a0*exp(x/a1)  ", " y = a0*exp(x/a1) + a2  ",
     MappingKind::Equivalents, true, 2, true, false},
    {Species::Gaussian, "Gaussian", 'G', " y = a0*exp[-(x-a1)^2/2*a2^2]  ", " y = a0*exp[-(x-a1)^2/2*a2^2] + a3  ",
     MappingKind::Shift, true, 3, true, false},
};

// The traits of a family.
inline constexpr const FamilyTraits& TraitsOf(Species species) {
  for (const FamilyTraits& f : kFamilies)
    if (f.Species == species) return f;
  return kFamilies[0];
}
// The catalog row of a family, 0..9.
inline constexpr int CatalogRowOf(Species species) {
  for (int row = 0; row < kFamilyCount; ++row)
    if (kFamilies[row].Species == species) return row;
  return 0;
}
