#pragma once
// The screens as PNG pictures: the one writer of pictures, shared by the
// script display's snapshots and the window's Print Screen. Both write
// 8-bit palette images of the 16 displayed colours, each file written
// whole through a temporary file beside it (OutputFile.h).

#include <cstdint>
#include <string>

// Writes the graphics screen (640 x 480, or 640 x 350 for EGA) as the
// display shows it, index 0 in the background colour, each pixel a
// scale x scale block (scale 1..4). False on failure.
bool WriteGraphicsPng(const std::string& path, int scale = 1);
// The same picture as PNG bytes, for an output planned with others.
bool GraphicsPng(int scale, std::string& bytes);
// Writes the text screen as 640 x 400 pixels, as the window shows it
// without the cursor: cells of 8 x 16 pixels, each row of a glyph of our
// 8 x 8 font drawn twice. False on failure.
bool WriteTextPng(const std::string& path);
// Encodes a width x height picture of 0x00RRGGBB pixels (rows `stride`
// pixels apart) as an 8-bit RGB PNG with its resolution in dots per inch,
// appended to out: quick to write (one filter, light compression), as a
// figure of line art needs. False on failure.
bool EncodeRgbPng(const uint32_t* pixels, int width, int height, int stride, double dpi, std::string& out);
