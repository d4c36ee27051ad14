#include "ui/Ui.h"

uint8_t lastkey = 0;

void ResetUi() { lastkey = 0; }
