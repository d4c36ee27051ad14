#include "fit/Fit.h"

FitSetupRecord FitSetup;
FitResultRecord FitResult;
double ChebT[kMaxTerms];
double LegP[kMaxTerms];
double BesJ[kMaxTerms];
std::vector<BasisRow> BasisTable;
double NormalMatrix[kMaxTerms][kMaxTerms];
double AugmentMatrix[kMaxTerms][kMaxTerms];
