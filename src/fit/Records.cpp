/*
 * Defines the shared fit records; each reset overwrites its whole record with a freshly
 * value-initialised one.
 */
#include "fit/Fit.h"

FitSetupRecord FitSetup;
FitResultRecord FitResult;
FitWorkspaceRecord FitWorkspace;

void ResetFitSetup() { FitSetup = FitSetupRecord{}; }
void ResetFitResult() { FitResult = FitResultRecord{}; }
void ResetFitWorkspace() { FitWorkspace = FitWorkspaceRecord{}; }
