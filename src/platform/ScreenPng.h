#pragma once
// The screens as PNG pictures: the one writer of pictures, shared by the
// script display's snapshots and the window's Print Screen. Both write
// 8-bit palette images of the 16 displayed colours, each file written
// whole through a temporary file beside it (OutputFile.h).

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
