#include "session/Session.h"
// STUB: the function catalog.
const char* const SpeciesNames[11] = {"Powerseries", "Sines",       "Cosines",  "Fourier",
                                      "Oddsines",    "Bessels",     "Tchebychev", "Legendre",
                                      "Exponential", "Gaussian",    "View . . ."};
const char* const FormulaTexts[11] = {"", "", "", "", "", "", "", "", "", "", ""};
void ChooseSpecies() {}
void ViewData() {}
