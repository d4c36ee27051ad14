#include "platform/Services.h"
// STUB: the printer.
void PrinterConfigure(const PrinterTarget&) {}
void PrinterOpen() {}
void PrinterWrite(std::string_view) {}
std::string PrinterFinish() { return {}; }
