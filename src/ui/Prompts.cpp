// The console prompts the dialogues share: a yes-or-no key, a menu line
// with its capitals highlighted, and upper-casing a name in place.

#include "platform/Console.h"
#include "ui/Ui.h"

bool AskYesNo() {
  for (;;) {
    if (IsSpecialKey(ReadKey())) continue;  // a special key is not an answer
    lastkey = UpcaseKey(lastkey);
    if (lastkey == 'Y') return true;
    if (lastkey == 'N') return false;
  }
}

void WriteMenuLine(const std::string& text) {
  std::string line = text.substr(0, 80);
  for (char c : line) {
    if (c >= 'A' && c <= 'Z') {
      ConColor(kColorYellow);
      ConWriteChar(c);
      ConColor(kColorLightGray);
    } else {
      ConWriteChar(c);
    }
  }
}

void UpcaseName(std::string& name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}
