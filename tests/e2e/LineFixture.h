#pragma once
// The data file of the session runs: five points near y = 1 + 2x.

inline constexpr char kLine[] =
    "1 3.1 0.1\r\n"
    "2 4.9 0.1\r\n"
    "3 7.0 0.1\r\n"
    "4 9.1 0.1\r\n"
    "5 10.9 0.1\r\n";
