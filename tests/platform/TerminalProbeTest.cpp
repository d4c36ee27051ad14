// The terminal's answers to the start-up queries, parsed apart from any
// terminal.

#include <gtest/gtest.h>

#ifdef CHIFIT_HAVE_TERMINAL

#include <string>

#include "platform/presenters/terminal/TerminalKeys.h"
#include "platform/presenters/terminal/TerminalProbe.h"

namespace {

TEST(ParseTerminalReplies, ReadsEveryAnswerAndKeepsWhatWasTyped) {
  struct Case {
    const char* name;
    std::string got;
    bool answered, sixel, kitty;
    int cell_w, cell_h, area_w, area_h;
    std::string term, typed;
  };
  const Case cases[] = {
      {"xterm -ti vt340", "\033[4;450;720t\033[6;18;9t\033P>|XTerm(379)\033\\\033[?63;1;2;4;6;9;15;22c",
       true, true, false, 9, 18, 720, 450, "XTerm(379)", ""},
      {"kitty", "\033_Gi=31;OK\033\\\033[4;600;1000t\033[6;20;10t\033P>|kitty(0.26.5)\033\\\033[?62;c",
       true, false, true, 10, 20, 1000, 600, "kitty(0.26.5)", ""},
      {"a kitty query refused", "\033_Gi=31;ENOTSUPPORTED:no\033\\\033[?62;22c", true, false, false, 0, 0, 0, 0, "", ""},
      {"sixel as the last attribute", "\033[?64;4c", true, true, false, 0, 0, 0, 0, "", ""},
      {"40 is not 4", "\033[?62;40;14c", true, false, false, 0, 0, 0, 0, "", ""},
      {"keys typed around the answers", "y\033[A\033[?62;4c\r\xc3\xa9", true, true, false, 0, 0, 0, 0, "",
       "y\033[A\r\xc3\xa9"},
      {"a size of zero says nothing", "\033[6;0;0t\033[?1;2c", true, false, false, 0, 0, 0, 0, "", ""},
      {"the name ended by BEL", "\033P>|WezTerm 20240203\a\033[?65;4c", true, true, false, 0, 0, 0, 0,
       "WezTerm 20240203", ""},
      {"no answer at all", "", false, false, false, 0, 0, 0, 0, "", ""},
      {"a cut answer is typed bytes", "\033[6;18", false, false, false, 0, 0, 0, 0, "", "\033[6;18"},
  };
  for (const Case& c : cases) {
    const TerminalReport r = ParseTerminalReplies(c.got);
    EXPECT_EQ(r.answered, c.answered) << c.name;
    EXPECT_EQ(r.sixel, c.sixel) << c.name;
    EXPECT_EQ(r.kitty, c.kitty) << c.name;
    EXPECT_EQ(r.cell_w, c.cell_w) << c.name;
    EXPECT_EQ(r.cell_h, c.cell_h) << c.name;
    EXPECT_EQ(r.area_w, c.area_w) << c.name;
    EXPECT_EQ(r.area_h, c.area_h) << c.name;
    EXPECT_EQ(r.name, c.term) << c.name;
    EXPECT_EQ(r.typed, c.typed) << c.name;
    EXPECT_EQ(RepliesComplete(c.got), c.answered) << c.name;
  }
}

TEST(DecodeTypedBytes, TakesTheTablesSequencesUtf8AndPlainBytes) {
  // As the program reads them: the arrow and function keys as special
  // keys, e acute as its PC byte, a lone Esc, a byte that is no UTF-8
  // as the Latin-1 character it would be (y diaeresis, PC 152), Enter
  std::vector<std::optional<KeyWord>> got;
  for (const HostKey& key : DecodeTypedBytes("a\033[A\033OP\033[21~\xc3\xa9\033\xff\r")) got.push_back(PcKeyOf(key));
  const std::vector<std::optional<KeyWord>> want = {'a',  kKeyUp, KeyF(1), KeyF(10), KeyWord{130},
                                                    kKeyEsc, KeyWord{152}, kKeyEnter};
  EXPECT_EQ(got, want);
}

}  // namespace

#endif  // CHIFIT_HAVE_TERMINAL
