// The window presenter's parts that need no window: the keyboard mapping,
// the beep's tone, and the files of Print Screen.

#include <gtest/gtest.h>

#ifdef CHIFIT_HAVE_SDL

#include <cmath>
#include <fstream>
#include <vector>

#include "platform/Console.h"
#include "platform/Graphics.h"
#include "platform/ScreenPng.h"
#include "platform/presenters/sdl/SdlBeep.h"
#include "platform/presenters/sdl/SdlKeys.h"
#include "platform/presenters/sdl/SdlScreen.h"
#include "support/E2E.h"
#include "support/TempDir.h"

namespace {

TEST(SdlKeyDown, GivesTheProgramsKeysAndLeavesCharactersToTheText) {
  struct Case {
    const char* what;
    SDL_Keycode sym;
    uint16_t mod;
    bool repeat;
    SdlKeyAction action;
  };
  const Case cases[] = {
      {"Return", SDLK_RETURN, KMOD_NONE, false, {kKeyEnter, false}},
      {"the keypad's Enter", SDLK_KP_ENTER, KMOD_NUM, false, {kKeyEnter, false}},
      {"Esc", SDLK_ESCAPE, KMOD_NONE, false, {kKeyEsc, false}},
      {"Backspace, held down", SDLK_BACKSPACE, KMOD_NONE, true, {kKeyBksp, false}},
      {"Tab with Shift", SDLK_TAB, KMOD_LSHIFT, false, {kKeyTab, false}},
      {"cursor up", SDLK_UP, KMOD_NONE, false, {kKeyUp, false}},
      {"cursor down with Num Lock on", SDLK_DOWN, KMOD_NUM, false, {kKeyDown, false}},
      {"cursor left", SDLK_LEFT, KMOD_NONE, false, {kKeyLeft, false}},
      {"cursor right", SDLK_RIGHT, KMOD_NONE, false, {kKeyRight, false}},
      {"keypad 8, Num Lock off", SDLK_KP_8, KMOD_NONE, false, {kKeyUp, false}},
      {"keypad 2, Num Lock off", SDLK_KP_2, KMOD_NONE, false, {kKeyDown, false}},
      {"keypad 4, Num Lock off", SDLK_KP_4, KMOD_NONE, false, {kKeyLeft, false}},
      {"keypad 6, Num Lock off", SDLK_KP_6, KMOD_CAPS, false, {kKeyRight, false}},
      {"keypad 8, Num Lock on: its digit comes as text", SDLK_KP_8, KMOD_NUM, false, {0, false}},
      {"keypad 5 is no cursor key", SDLK_KP_5, KMOD_NONE, false, {0, false}},
      {"F1", SDLK_F1, KMOD_NONE, false, {KeyF(1), false}},
      {"F7", SDLK_F7, KMOD_NONE, false, {KeyF(7), false}},
      {"F10", SDLK_F10, KMOD_NONE, false, {KeyF(10), false}},
      {"F11 is no key of the program", SDLK_F11, KMOD_NONE, false, {0, false}},
      {"a letter comes as text", SDLK_a, KMOD_NONE, false, {0, false}},
      {"Print Screen saves the screen", SDLK_PRINTSCREEN, KMOD_NONE, false, {0, true}},
      {"Print Screen held down saves it once", SDLK_PRINTSCREEN, KMOD_NONE, true, {0, false}},
  };
  for (const Case& c : cases) {
    const SdlKeyAction got = SdlKeyDown(c.sym, c.mod, c.repeat);
    EXPECT_EQ(got.key, c.action.key) << c.what;
    EXPECT_EQ(got.save_screen, c.action.save_screen) << c.what;
  }
}

TEST(SdlTextKeys, KeepsThePrintableAsciiCharactersInOrder) {
  struct Case {
    const char* text;
    std::vector<KeyWord> keys;
  };
  const Case cases[] = {
      {"1.5e-3", {'1', '.', '5', 'e', '-', '3'}},
      {" ~{", {' ', '~', '{'}},
      {"a\xc3\xa9" "b", {'a', 'b'}},          // a, e acute, b
      {"\xe2\x82\xac", {}},                   // the euro sign
      {"\t\x7f", {}},                         // no control characters
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SdlTextKeys(c.text), c.keys) << c.text;
}

TEST(BeepTone, IsAFadedSquareWaveOfTheBeepsPitchLengthAndVolume) {
  for (const int rate : {44100, 48000, 22050}) {
    SCOPED_TRACE(rate);
    const std::vector<float> tone = BeepTone(rate);
    // 150 ms of samples, silent at both ends
    ASSERT_EQ(static_cast<int>(tone.size()), rate * kBeepMs / 1000);
    EXPECT_EQ(tone.front(), 0.0f);
    EXPECT_EQ(tone.back(), 0.0f);
    // never louder than the beep's volume, and that loud between the fades
    const int ramp = rate * kBeepRampMs / 1000;
    for (size_t i = 0; i < tone.size(); ++i) {
      ASSERT_LE(std::fabs(tone[i]), kBeepVolume) << i;
      if (static_cast<int>(i) >= ramp && static_cast<int>(i) < static_cast<int>(tone.size()) - ramp) {
        ASSERT_EQ(std::fabs(tone[i]), kBeepVolume) << i;
      }
    }
    // the fade rises evenly: halfway up at half the fade's length
    EXPECT_NEAR(std::fabs(tone[static_cast<size_t>(ramp / 2)]), kBeepVolume / 2, kBeepVolume / ramp);
    // 800 Hz: two sign changes a period, 240 in 150 ms
    int changes = 0;
    for (size_t i = 1; i < tone.size(); ++i)
      if ((tone[i] < 0) != (tone[i - 1] < 0) && tone[i] != 0 && tone[i - 1] != 0) ++changes;
    EXPECT_NEAR(changes, 2 * kBeepHz * kBeepMs / 1000, 1);
  }
}

// The colours of a saved picture, as 0xRRGGBB; empty when it cannot be read.
std::vector<uint32_t> PictureColours(const std::string& path, int& width, int& height) {
  const PngImage png = ReadPngIndices(path);
  width = png.width;
  height = png.height;
  std::vector<uint32_t> colours;
  for (const uint8_t i : png.index) colours.push_back(i < 16 ? kPaletteRgb[i] : 0xFFFFFFFFu);
  return colours;
}

class PrintScreen : public InTempDir {};

TEST_F(PrintScreen, SavesTheTextScreenAsTheWindowShowsItWithoutTheCursor) {
  // Given a text screen of bright and dark colours on two backgrounds, the cursor on a letter
  ConColor(kColorYellow);
  ConWrite("chifit 1.5e-3 +/-");
  ConGoto(10, 12);
  ConBackground(kColorRed);
  ConColor(kColorLightCyan);
  ConWrite("\xdb\xb3 Point #");
  ConGoto(3, 1);
  // When the window draws it and Print Screen saves it
  std::vector<uint32_t> frame(static_cast<size_t>(kTextFrameWidth) * kTextFrameHeight);
  RenderTextFrame(frame.data(), kTextFrameWidth, false);
  ASSERT_TRUE(WriteTextPng("shot.png"));
  // Then the file holds the window's pixels
  int width, height;
  const std::vector<uint32_t> saved = PictureColours("shot.png", width, height);
  ASSERT_EQ(width, kTextFrameWidth);
  ASSERT_EQ(height, kTextFrameHeight);
  int lit = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    ASSERT_EQ(saved[i], frame[i] & 0xFFFFFF) << "pixel " << i % kTextFrameWidth << "," << i / kTextFrameWidth;
    if (saved[i] != kPaletteRgb[0]) ++lit;
  }
  EXPECT_GT(lit, 1000);
}

TEST_F(PrintScreen, SavesTheGraphicsScreenAsTheWindowShowsIt) {
  for (const int height : {480, 350}) {
    // Given a graphics screen with a background colour and lines in three colours
    GfxReset(height);
    GfxBackground(kColorBlue);
    for (const int c : {kColorWhite, kColorLightRed, kColorGreen}) {
      GfxColor(c);
      GfxLine(0, 3 * c, kGfxWidth - 1, height - 1 - c);
    }
    GfxTextAt(20, 40, "chi-square");
    // When the window draws it and Print Screen saves it
    std::vector<uint32_t> frame(static_cast<size_t>(kGfxWidth) * height);
    RenderGraphicsFrame(frame.data(), kGfxWidth);
    ASSERT_TRUE(WriteGraphicsPng("shot.png"));
    // Then the file holds the window's pixels, index 0 in the background colour
    int width, got_height;
    const std::vector<uint32_t> saved = PictureColours("shot.png", width, got_height);
    ASSERT_EQ(width, kGfxWidth);
    ASSERT_EQ(got_height, height);
    for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(saved[i], frame[i] & 0xFFFFFF) << height << " pixel " << i;
    EXPECT_EQ(saved[0], kPaletteRgb[kColorBlue]);
  }
}

TEST_F(PrintScreen, NamesEachScreenWithTheNextNumberNoFileHas) {
  // Given chifit-001.png and chifit-003.png in the folder
  std::ofstream("chifit-001.png") << "x";
  std::ofstream("chifit-003.png") << "x";
  // When three screens are saved
  int last = 0;
  const std::string first = NextShotName(last), second = NextShotName(last), third = NextShotName(last);
  // Then they take the numbers left free, in order
  EXPECT_EQ(first, "chifit-002.png");
  EXPECT_EQ(second, "chifit-004.png");
  EXPECT_EQ(third, "chifit-005.png");
  EXPECT_EQ(last, 5);
}

}  // namespace

#endif  // CHIFIT_HAVE_SDL
