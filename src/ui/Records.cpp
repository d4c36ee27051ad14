/*
 * Keeps lastkey in step with the word ReadKey returns.
 */
#include "ui/Ui.h"

#include "platform/Console.h"

uint8_t lastkey = 0;

void ResetUi() { lastkey = 0; }

KeyWord ReadKey() {
  const KeyWord key = ConReadKeyWord();
  lastkey = LastKeyOf(key);
  return key;
}
