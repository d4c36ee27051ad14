// The data file chooser: lists the ".DAT" files of the current directory,
// numbered, with one more entry for typing the data at the keyboard, and
// sets DataFileName from the number the user types.
//
// Only regular files are listed (a directory or other entry named *.DAT
// could not be read), in alphabetical order ignoring case, spelled as they
// are on disk; the name chosen is kept whole. A screen lists 20 files:
// with more, the list is paged, and after "None of the above" one more
// entry shows the next page (the last page's leads back to the first).
// Names are shown as the screen can show their UTF-8 characters, cut with
// "..." where they would run past the end of their row.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "data/Data.h"
#include "platform/AsciiText.h"
#include "platform/Console.h"
#include "platform/PcChars.h"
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

// Alphabetical order ignoring ASCII case; names that differ only in case
// in the order of their bytes.
bool BeforeIgnoringCase(const std::string& a, const std::string& b) {
  auto folded = [](std::string s) {
    for (char& c : s) c = AsciiLower(c);
    return s;
  };
  const std::string fa = folded(a), fb = folded(b);
  return fa != fb ? fa < fb : a < b;
}

// An entry row: 16 blanks, the number in 2 columns, then the text.
void WriteEntry(int number, std::string_view text) {
  ConWrite("                ");
  ConWriteInt(number, 2);
  ConWriteLn(text);
}

}  // namespace

void ChooseDataFile() {
  std::vector<std::string> files;
  for (DirEntry& entry : DirSearch("*.DAT"))
    if (entry.regular) files.push_back(std::move(entry.name));
  std::sort(files.begin(), files.end(), BeforeIgnoringCase);
  const int total = static_cast<int>(files.size());
  const int pages = total <= kMaxListed ? 1 : (total + kMaxListed - 1) / kMaxListed;

  for (int page = 0;; page = (page + 1) % pages) {
    ConColor(kColorLightGray);
    ConBackground(kColorBlack);
    ConClear();
    ConWriteLn("Files on this directory with extension \".DAT\" are:");
    ConWriteLn();

    const int first = page * kMaxListed;
    const int n = std::min(kMaxListed, total - first);
    // The row holds 80 columns; the name may take up to the last but one,
    // so that it never moves the cursor to the next line.
    constexpr size_t kNameCells = 80 - 22 - 1;
    for (int i = 1; i <= n; ++i) WriteEntry(i, "    " + PcTextOfUtf8(files[first + i - 1], kNameCells));
    WriteEntry(n + 1, " . .  None of the above . . . .");
    if (pages > 1)
      WriteEntry(n + 2, " . .  More files: page " + std::to_string((page + 1) % pages + 1) + " of " +
                            std::to_string(pages) + " . . . .");
    else
      ConWriteLn();  // a paged list has no room for the empty line

    const int last = pages > 1 ? n + 2 : n + 1;
    int number = 0;
    for (;;) {
      ConWrite("Enter number of data file to use: ");
      const std::string answer = ConReadLine(kAnswerLength);
      if (ParseWholeNumber(answer, number) && number >= 1 && number <= last) break;
    }
    if (number == n + 2) continue;
    DataFile.DataFileName = number == n + 1 ? std::string("NONAME") : files[first + number - 1];
    return;
  }
}
