// The terminal's answers to the start-up queries, parsed apart from any
// terminal.

#include <gtest/gtest.h>

#ifdef CHIFIT_HAVE_TERMINAL

#include <string>

#include "platform/presenters/terminal/TerminalKeys.h"
#include "platform/presenters/terminal/TerminalProbe.h"
#include "platform/presenters/terminal/TerminalReplies.h"

namespace {

// A row expects answered to be true exactly where its bytes hold a whole ESC [ ? ... c, the device
// attributes answer. Sixel support is attribute 4 as a whole number, so 40 and 14 must not match.
// Kitty support needs OK in the reply, since a refusal comes back in the same form.
TEST(ParseTerminalReplies, ReadsEveryAnswerAndKeepsWhatWasTyped) {
  struct Case {
    const char* name;
    // A std::string, because one row is put together at run time around 100,000 digits.
    std::string got;
    bool answered, sixel, kitty;
    // Size answers give the height before the width: ESC [ 6 ; 18 ; 9 t is a cell 9 wide and 18
    // high. A pair stands or falls together: an area 65536 high and 800 wide leaves both fields 0,
    // though 800 alone is in range.
    int cell_w, cell_h, area_w, area_h;
    // Bytes that belong to no complete answer come back in typed in their order, with the answers
    // cut out: y and Up from before the attributes answer are followed directly by Enter and e
    // acute from after it.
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
      // Sizes out of any real terminal's range are not believed: as no answer.
      {"a cell of a million pixels", "\033[6;1000000;1000000t\033[4;1000000;1000000t\033[?62;4c", true, true,
       false, 0, 0, 0, 0, "", ""},
      {"a cell of 100,000 digits", "\033[6;" + std::string(100000, '9') + ";10t\033[?62;4c", true, true, false,
       0, 0, 0, 0, "", ""},
      {"a cell of one pixel, an area of 65536", "\033[6;1;1t\033[4;65536;800t\033[?62c", true, false, false, 0,
       0, 0, 0, "", ""},
      {"the largest believed", "\033[6;512;512t\033[4;65535;65535t\033[?62c", true, false, false, 512, 512,
       65535, 65535, "", ""},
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
    // RepliesComplete must agree with the parser on the same bytes; a half-arrived ESC [ 6 ; 18 is
    // complete to neither.
    EXPECT_EQ(RepliesComplete(c.got), c.answered) << c.name;
  }
}

TEST(DecodeTypedBytes, TakesTheTablesSequencesUtf8AndPlainBytes) {
  // As the program reads them: the arrow and function keys as special
  // keys, e acute as its PC byte, a lone Esc, a byte that is no UTF-8
  // as the Latin-1 character it would be (y diaeresis, PC 152), Enter
  std::vector<std::optional<KeyWord>> got;
  // The Esc before the byte 0xff starts no known sequence, so it must come out as a key of its own
  // without swallowing that byte. The optionals are stored as they are, so a key without a PC
  // counterpart would show up as a mismatch.
  for (const HostKey& key : DecodeTypedBytes("a\033[A\033OP\033[21~\xc3\xa9\033\xff\r")) got.push_back(PcKeyOf(key));
  const std::vector<std::optional<KeyWord>> want = {'a',  kKeyUp, KeyF(1), KeyF(10), KeyWord{130},
                                                    kKeyEsc, KeyWord{152}, kKeyEnter};
  EXPECT_EQ(got, want);
}



// Both ends of the range count: 0 is a real setting, not the same as unset, and 10000 is still
// taken.
TEST(QueryWaitMs, IsCHIFIT_QUERY_MSWhenAWholeNumberUpTo10000Else300) {
  EXPECT_EQ(QueryWaitMs(nullptr), 300);
  EXPECT_EQ(QueryWaitMs(""), 300);
  EXPECT_EQ(QueryWaitMs("1500"), 1500);
  EXPECT_EQ(QueryWaitMs("0"), 0);
  EXPECT_EQ(QueryWaitMs("10000"), 10000);
  // A bad value gives the default and is not clamped or read in part: 10001 gives 300 rather than
  // 10000, and 2s is not 2. The last one is too large even for 64 bits.
  for (const char* bad : {"10001", "-5", "2s", "1e3", " 100", "99999999999999999999"})
    EXPECT_EQ(QueryWaitMs(bad), 300) << bad;
}

// The keys that pass the reply filter, fed the bytes of each piece at its
// time (in ms), as they came from the terminal.
std::vector<HostKey> Filtered(const std::vector<std::pair<int64_t, std::string>>& pieces) {
  // One filter serves all the pieces, since a reply begun in one piece may end in a later one.
  ReplyFilter filter;
  std::vector<HostKey> out;
  for (const auto& [ms, bytes] : pieces) {
    for (const HostKey& k : KeysOfBytes(bytes, filter, ms)) out.push_back(k);
    // Called after each piece, not just the last, so a reply still open must survive it, even when
    // the cut falls between the ESC and the backslash that end a string.
    filter.EndOfInput(out);
  }
  return out;
}

// Makes the keys comparable as text: a decoded special key becomes <code>, and other keys become
// the byte they hold.
std::string Chars(const std::vector<HostKey>& keys) {
  std::string s;
  for (const HostKey& k : keys) s += k.is_code ? std::string("<code>") : std::string(1, static_cast<char>(k.value));
  return s;
}

// Time matters here: gaps of 100 ms keep a split reply together, while a silence of 1000 ms ends
// it, so the T after it is a key and not more of the name. A key that breaks off a held reply must
// itself get through, as Enter does.
TEST(ReplyFilter, DropsTheTerminalsRepliesWheneverTheyComeAndKeepsTheKeys) {
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, std::string>> pieces;
    std::string keys;
  };
  const Case cases[] = {
      {"late replies between keys", {{0, "P\033[6;18;9t\033[?62;4;22c\033P>|XTerm(379)\033\\\r"}}, "P\r"},
      {"a kitty answer, an OSC ended by BEL or ST", {{0, "\033_Gi=31;OK\033\\\033]11;rgb:0/0/0\a\033]4;1;x\033\\T"}}, "T"},
      {"huge numbers", {{0, "\033[6;" + std::string(5000, '1') + ";1000000t2"}}, "2"},
      {"a reply in pieces", {{0, "\033P>|xT"}, {100, "erm(3"}, {200, "79)\033"}, {210, "\\y"}}, "y"},
      {"a CSI reply in pieces", {{0, "\033[?6"}, {50, "2;4c"}, {60, "n"}}, "n"},
      {"an unterminated reply dropped after a silence", {{0, "\033P>|xterm"}, {1000, "T"}}, "T"},
      {"... or when Enter comes", {{0, "\033P>|xterm"}, {10, "\r"}}, "\r"},
      {"... or when a CSI meets a byte it cannot hold", {{0, "\033[6;100"}, {10, "\r"}}, "\r"},
      {"a long CSI is no key", {{0, "\033[" + std::string(40, '5') + "~x"}}, "x"},
      {"CAN cancels a string", {{0, "\033Pabc\030q"}}, "q"},
      {"the keys the terminal description lacks pass", {{0, "\033[1;5A"}}, "\033[1;5A"},
      {"a lone Esc is the Esc key", {{0, "\033"}, {300, "a"}}, "\033a"},
      {"Esc then a letter is two keys", {{0, "\033y"}}, "\033y"},
      {"an Esc in a string begins anew", {{0, "\033Pxx\033[6;9;9t"}, {10, "k"}}, "k"},
      {"a decoded key ends the reply held", {{0, "\033P>|xt"}, {10, "\033[A"}}, "<code>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Chars(Filtered(c.pieces)), c.keys) << c.name;
}

}  // namespace

#endif  // CHIFIT_HAVE_TERMINAL
