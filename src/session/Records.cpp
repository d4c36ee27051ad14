#include "session/Session.h"

uint8_t lastkey = 0;
std::string graphoption;
int16_t grapherror = 0;
