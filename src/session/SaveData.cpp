// The save-name prompt: the name the data set is saved under, asked again
// until it can be written, or given up after a failed write.
//
// Names are ASCII: a key outside it is refused with a beep as it is typed.
// A file of the name that exists already, in any case, is replaced only
// when the user says so; the new data then go under its spelling, so that
// no second file of the same name in another case appears.

#include <string>
#include <string_view>

#include "data/Data.h"
#include "platform/Console.h"
#include "platform/Services.h"
#include "session/Session.h"

namespace {

// A typed name that the file system or this directory cannot take, with the reason.
std::string_view NameRefusal(const std::string& name) {
  if (name.front() == '.') return "A name cannot start with a dot.";
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') return "A name cannot hold \"/\" or \"\\\": the file goes in this directory.";
    if (u < 32 || u == 127) return "A name cannot hold control characters.";
  }
  return {};
}

}  // namespace

void WriteDataFile() {
  bool failed_before = false;
  for (;;) {
    ConWrite("Name of File (no extension): ");
    std::string name = ConReadLine(14, true);
    if (name.empty() && failed_before) {
      // After a failed write an empty line gives up: the data stay unsaved.
      ConWriteLn("Data not saved.");
      return;
    }
    if (name.empty() || name.size() > 8) continue;
    if (std::string_view why = NameRefusal(name); !why.empty()) {
      Beep();
      ConWriteLn(why);
      continue;
    }
    UpcaseName(name);
    std::string file = name + ".DAT";
    if (std::optional<std::string> existing = FileResolveName(file); existing && FileIsRegular(*existing)) {
      ConWrite(" " + *existing + " exists. Replace it? ");
      const bool replace = AskYesNo();
      ConWriteLn();
      if (!replace) continue;
      file = *existing;
    }
    ConWrite("Writing data to disk as ");
    ConWriteLn(file);
    std::string why;
    if (WriteDataSet(file, why)) {
      DataFile.DataFileName = name;
      return;
    }
    Beep();
    ConWriteLn("Cannot write " + file + ": " + why + ".");
    ConWriteLn("Type another name, or press Enter alone to go on without saving.");
    failed_before = true;
  }
}
