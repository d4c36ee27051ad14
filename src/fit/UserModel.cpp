/*
 * Keeps the shared user-model record and evaluates its formula, giving NaN when it has none.
 */
#include "fit/UserModel.h"

#include <limits>

UserModelRecord UserModel;

void ResetUserModel() { UserModel = UserModelRecord{}; }

double UserModelValue(double x) {
  if (!UserModel.formula) return std::numeric_limits<double>::quiet_NaN();
  return ModelFormulaValue(*UserModel.formula, UserModel.p, x);
}
