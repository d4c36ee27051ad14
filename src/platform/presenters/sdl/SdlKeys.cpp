/*
 * Maps SDL key-down events and typed text to words for the keyboard queue, keeping no state
 * between calls. A printable key gives no key word from its key-down, because its character
 * arrives again as text and would otherwise be queued twice.
 */
#include "platform/presenters/sdl/SdlKeys.h"

SdlKeyAction SdlKeyDown(SDL_Keycode sym, uint16_t mod, bool repeat) {
  const bool num_lock = (mod & KMOD_NUM) != 0;
  // The keypad's cursor digits give their cursor key while Num Lock is off;
  // with Num Lock on their digit comes as text.
  auto keypad = [num_lock](KeyWord cursor) { return SdlKeyAction{num_lock ? KeyWord{0} : cursor, false}; };
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return {kKeyEnter, false};
    case SDLK_ESCAPE:
      return {kKeyEsc, false};
    case SDLK_BACKSPACE:
      return {kKeyBksp, false};
    case SDLK_TAB:
      return {kKeyTab, false};
    case SDLK_UP:
      return {kKeyUp, false};
    case SDLK_DOWN:
      return {kKeyDown, false};
    case SDLK_LEFT:
      return {kKeyLeft, false};
    case SDLK_RIGHT:
      return {kKeyRight, false};
    case SDLK_KP_8:
      return keypad(kKeyUp);
    case SDLK_KP_2:
      return keypad(kKeyDown);
    case SDLK_KP_4:
      return keypad(kKeyLeft);
    case SDLK_KP_6:
      return keypad(kKeyRight);
    case SDLK_PRINTSCREEN:
      return {0, !repeat};
    default:
      break;
  }
  // SDL numbers F1 to F10 consecutively, so the distance from F1 plus one is the key's number:
  // SDLK_F3 gives 2 + 1 = 3. F11 falls through to no action.
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return {KeyF(static_cast<int>(sym - SDLK_F1) + 1), false};
  return {};
}

std::vector<KeyWord> SdlTextKeys(const char* utf8) {
  std::vector<KeyWord> keys;
  for (const char* p = utf8; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Every byte of a multi-byte UTF-8 character is 128 or more, so "é" (0xC3 0xA9) adds nothing;
    // control bytes and 127 are dropped too.
    if (c >= 32 && c < 127) keys.push_back(c);
  }
  return keys;
}
