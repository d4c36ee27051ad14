#include "platform/Services.h"
// STUB: files and the directory search.
std::optional<std::string> FileReadAll(const std::string&) { return std::nullopt; }
std::optional<std::string> FileResolveName(const std::string& name) { return name; }
bool FileWriteReplace(const std::string&, std::string_view, std::string& why) { why = "not built"; return false; }
std::vector<DirEntry> DirSearch(std::string_view) { return {}; }
