#include "session/Session.h"

std::string graphoption;
int16_t grapherror = 0;
bool fitshown = false;
