#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/presenters/ScriptPresenter.h"
#include "support/TestPlatform.h"

namespace {

TEST(ParseKeyScript, NamesBracesAndLineEnds) {
  std::string error;
  auto tokens = ParseKeyScript("a{Enter}{{}\n{up}{F10}{Snap}b", error);
  ASSERT_TRUE(tokens.has_value()) << error;
  std::vector<KeyWord> keys;
  int snaps = 0;
  for (const ScriptToken& t : *tokens) {
    if (t.snap)
      ++snaps;
    else
      keys.push_back(t.key);
  }
  EXPECT_EQ(keys, (std::vector<KeyWord>{'a', kKeyEnter, '{', '}', kKeyUp, KeyF(10), 'b'}));
  EXPECT_EQ(snaps, 1);
}

TEST(ParseKeyScript, RefusesUnknownNamesAndUnclosedBraces) {
  for (const char* bad : {"{Return}", "abc{Enter", "{}"}) {
    std::string error;
    EXPECT_FALSE(ParseKeyScript(bad, error).has_value()) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(ParseKeyScript, RefusesANulByte) {
  // Given a keys file holding a NUL byte, which would read as a special key
  // whose scan code is the next key
  std::string error;
  // Then the script is refused, and the message says where
  EXPECT_FALSE(ParseKeyScript(std::string("ab\0H", 4), error).has_value());
  EXPECT_EQ(error, "a NUL byte in the key script at character 3: no key types it");
}

TEST(ScriptPresenter, SnapIsTakenAtTheNextWaitAndEveryReadIsLogged) {
  ResetAll();
  UseKeys("x{Snap}y");
  EXPECT_EQ(ConReadKey(), 'x');
  Pause(150);  // the snapshot comes here, before the pause
  EXPECT_EQ(ConReadKey(), 'y');
  EXPECT_EQ(TestPresenter().Events(),
            (std::vector<std::string>{"key 120", "snap 001.txt", "pause 150", "key 121"}));
}

TEST(ScriptPresenter, ExhaustedKeysEndAWaitInsteadOfHanging) {
  ResetAll();
  UseKeys("");
  EXPECT_THROW(ConKeyPressed(), KeysExhausted);
  EXPECT_THROW(ConReadKey(), KeysExhausted);
}

TEST(ScriptPresenter, VirtualClockAdvancesOnlyWithPauses) {
  ResetAll();
  ClockSetStart({1991, 3, 7, 9, 5, 0});
  ClockTime t = ClockNow();
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 5);
  Pause(60000);
  EXPECT_EQ(ClockNow().minute, 6);
  EXPECT_EQ(ClockNow().day, 7);
}

}  // namespace
