#include "fit/Fit.h"
// STUB: the log-linear forms.
void ToLogForm() {}
void FromLogForm() {}
void ExponentialParameters() {}
void GaussianParameters() {}
