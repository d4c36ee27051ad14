/*
 * Checks the keyboard prompt, menu colouring, upcasing and command-line parsing through their
 * visible effects. Console tests call ResetAll, script keys or set a colour, run the function,
 * then read shared globals such as lastkey and gTextScreen. The upcasing tests need no such setup.
 */
#include <gtest/gtest.h>

#include "data/Data.h"
#include "platform/Platform.h"
#include "session/Session.h"
#include "support/TestPlatform.h"

namespace {

TEST(AskYesNo, AcceptsEitherCaseAndIgnoresEveryOtherKeySilently) {
  ResetAll();
  // Five keys must be skipped before y, which lastkey then reports as uppercase.
  UseKeys("{Enter}{Esc} x{Down}y");
  EXPECT_TRUE(AskYesNo());
  EXPECT_EQ(lastkey, 'Y');
  UseKeys("n");
  EXPECT_FALSE(AskYesNo());
  EXPECT_EQ(lastkey, 'N');
  // With no Y or N scripted, KeysExhausted is what ends the wait.
  UseKeys("{Enter}{Esc} q");
  EXPECT_THROW(AskYesNo(), KeysExhausted) << "keeps waiting for Y or N";
  for (const std::string& e : TestPresenter().Events()) EXPECT_NE(e, "beep");
  EXPECT_EQ(ConRowText(1), "") << "nothing is echoed";
}

TEST(WriteMenuLine, CapitalsInYellowTheRestGreyAndLeadInCallersColour) {
  ResetAll();
  ConColor(12);
  WriteMenuLine("new Data  new function Species  new Range in x   Fudge data  Quit program ");
  EXPECT_EQ(ConRowText(1), "new Data  new function Species  new Range in x   Fudge data  Quit program");
  const std::string row = ConRowText(1);
  for (size_t col = 0; col < row.size(); ++col) {
    // Cells count from 0 but ConRowText from 1; the low four attribute bits hold the foreground.
    uint8_t fg = gTextScreen.cells[0][col].attr & 0x0f;
    char c = row[col];
    if (c >= 'A' && c <= 'Z')
      EXPECT_EQ(fg, 14) << "column " << col + 1;
    else if (col < 4)
      EXPECT_EQ(fg, 12) << "before the first capital: the caller's colour";
    else
      EXPECT_EQ(fg, 7) << "column " << col + 1;
  }
  // Without a capital the colour never switches, so 3 must survive.
  ResetAll();
  ConColor(3);
  WriteMenuLine("no capitals here");
  EXPECT_EQ(gTextScreen.fg, 3);
  EXPECT_EQ(gTextScreen.cells[0][0].attr & 0x0f, 3);
}

TEST(UpcaseName, OnlyLettersAToZChange) {
  struct Case {
    std::string in, out;
  } cases[] = {{"noname", "NONAME"}, {"run1.dat", "RUN1.DAT"}, {"a b\\c.d9", "A B\\C.D9"},
               {"\xe9t\xc3", "\xe9T\xc3"}, {"", ""}};
  // The reference is non-const because UpcaseName edits its argument in place.
  for (Case& c : cases) {
    UpcaseName(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST(ReadCommandLine, NameOptionAndShortWords) {
  // The first word decides: two-character "ab" becomes the option even without a slash, and after
  // a leading "/e" the name stays empty.
  struct Case {
    std::vector<std::string> words;
    std::string name, option;
  } cases[] = {
      {{}, "", ""},
      {{"/E"}, "", "/E"},
      {{"ab"}, "", "ab"},
      {{"decay.dat", "/e"}, "decay.dat", "/e"},
      {{"/e", "decay.dat"}, "", "/e"},
      {{"examples/A-LONG-NAME.DAT"}, "examples/A-LONG-NAME.DAT", ""},
  };
  for (const Case& c : cases) {
    ResetAll();
    ReadCommandLine(c.words);
    EXPECT_EQ(DataFile.DataFileName, c.name);
    EXPECT_EQ(Session.graphoption, c.option);
  }
}

}  // namespace

namespace {

TEST(UpcaseKey, OnlyAsciiLettersWhateverTheLocale) {
  // '{' directly follows 'z' in ASCII, so it catches a range check that runs one too far.
  const std::pair<uint8_t, uint8_t> cases[] = {{'a', 'A'}, {'z', 'Z'}, {'Q', 'Q'}, {'{', '{'},
                                               {0xe9, 0xe9}, {0xff, 0xff}, {0, 0}};
  for (auto [in, out] : cases) EXPECT_EQ(UpcaseKey(in), out) << int{in};
}

}  // namespace
