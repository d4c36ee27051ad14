// The data file chooser: lists the ".DAT" files of the current directory,
// numbered, with one more entry for typing the data at the keyboard, and
// sets DataFileName from the number the user types.
//
// Only regular files are listed (a directory or other entry named *.DAT
// could not be read), at most 20 of them, in the order the directory
// returns them and spelled as they are on disk. Names are kept whole.

#include <string>
#include <string_view>
#include <vector>

#include "data/Data.h"
#include "platform/Console.h"
#include "platform/Services.h"
#include "session/Session.h"

namespace {

constexpr int kMaxListed = 20;
constexpr size_t kAnswerLength = 4;

// A whole number: leading blanks, an optional sign, then only digits.
bool ParseWholeNumber(std::string_view text, int& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');  // at most 4 characters: no overflow
  }
  value = negative ? -v : v;
  return true;
}

// A name as the screen shows it: control bytes as '?'.
std::string Shown(const std::string& name) {
  std::string shown = name;
  for (char& c : shown) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  return shown;
}

}  // namespace

void ChooseDataFile() {
  ConColor(7);
  ConBackground(0);
  ConClear();
  ConWriteLn("Files on this directory with extension \".DAT\" are:");
  ConWriteLn();

  std::vector<std::string> file_list;
  for (DirEntry& entry : DirSearch("*.DAT")) {
    if (static_cast<int>(file_list.size()) >= kMaxListed) break;
    if (entry.regular) file_list.push_back(std::move(entry.name));
  }
  const int n = static_cast<int>(file_list.size());

  for (int i = 1; i <= n; ++i) {
    ConWrite("                ");
    ConWriteInt(i, 2);
    ConWrite("    ");
    ConWriteLn(Shown(file_list[i - 1]));
  }
  ConWrite("                ");
  ConWriteInt(n + 1, 2);
  ConWriteLn(" . .  None of the above . . . .");
  ConWriteLn();

  int number = 0;
  for (;;) {
    ConWrite("Enter number of data file to use: ");
    const std::string answer = ConReadLine(kAnswerLength);
    if (ParseWholeNumber(answer, number) && number >= 1 && number <= n + 1) break;
  }
  DataFileName = number == n + 1 ? std::string("NONAME") : file_list[number - 1];
}
