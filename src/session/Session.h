#pragma once
// Session control: the session driver and its end menu, the console
// prompts, the function catalog, the fit set-up dialogues and the number
// fields on the text and graphics screens.

#include <cstdint>
#include <string>
#include <vector>

extern uint8_t lastkey;         // the last key read; a special key keeps its scan code
extern std::string graphoption; // the option word of the command line
extern int16_t grapherror;      // the graphics error code FatalGraphicsError shows

// Runs chifit on the system's command line words (long options already
// taken out). Returns only through Quit or a fatal path.
[[noreturn]] void RunSession(const std::vector<std::string>& words);
// Reads the command line words into DataFileName and graphoption.
void ReadCommandLine(const std::vector<std::string>& words);

bool AskYesNo();
[[noreturn]] void FatalGraphicsError(const std::string& text);
void WriteMenuLine(const std::string& text);
void UpcaseName(std::string& name);
// A key upper-cased as the prompts read it: a..z only, whatever the locale.
inline uint8_t UpcaseKey(uint8_t key) { return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 32) : key; }

extern const char* const SpeciesNames[11];
extern const char* const FormulaTexts[11];
void ChooseSpecies();
void ViewData();

void AskRange();
void AskTerms();

void EditNumberField(double& v);
void WriteFieldNumber(double v);

void BlankField(int16_t w);
void BlinkCursor();
void ReadGfxReal(double& v);
void ReadGfxInteger(int32_t& n);
