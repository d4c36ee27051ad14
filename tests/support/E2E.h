#pragma once
// End-to-end support: run the real chifit binary with the script display
// in a fresh temporary folder and read back what it showed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct PngImage {
  int width = 0, height = 0;
  std::vector<uint8_t> index;  // colour index 0..15 per pixel (255: not a palette colour)
  uint8_t At(int x, int y) const { return index[static_cast<size_t>(y) * width + x]; }
};

struct RunResult {
  int status = -1;                  // exit status; -1 when killed (ran too long)
  std::string out, err;             // standard output and error
  std::string dir;                  // the folder it ran in (snapshots, events.log)
  std::vector<std::string> events;  // events.log lines
  long max_rss_kb = 0;              // the run's peak resident memory

  // Snapshot n as text (contents of NNN.txt; empty when there is none).
  std::string Text(int n) const;
  // Snapshot n as its 25 rows.
  std::vector<std::string> Rows(int n) const;
  // Snapshot n (NNN.png) as colour indices; width 0 when there is none.
  PngImage Png(int n) const;
  // The number of snapshots taken.
  int SnapCount() const;
  // The content of a file in the run folder.
  std::string File(const std::string& name) const;

  // Removes the run folder when the last copy of the result goes, unless
  // the test has failed (then it is kept for a person to look at).
  std::shared_ptr<void> cleanup;
};

// Runs chifit --display=script --keys=KEYS ARGS... in a new temporary
// folder holding the given files (name -> content), after prepare (when
// given) has been called with the folder. Runs killed after timeout_s
// seconds have status -1.
RunResult RunChifit(const std::vector<std::string>& args, const std::string& keys,
                    const std::map<std::string, std::string>& files = {}, int timeout_s = 60,
                    const std::function<void(const std::string& dir)>& prepare = {});

// Runs chifit ARGS... (no display options added) in the same way.
RunResult RunChifitWith(const std::vector<std::string>& args, const std::map<std::string, std::string>& files = {},
                        int timeout_s = 60, const std::function<void(const std::string& dir)>& prepare = {});

// Reads a PNG as colour indices of the 16-colour palette.
PngImage ReadPngIndices(const std::string& path);
// A file's content, or empty.
std::string ReadWholeFile(const std::string& path);
