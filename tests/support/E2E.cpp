/*
 * Launches the real binary in a folder of its own under /tmp and gathers what it leaves there.
 * RunChifit puts the script-display options before the arguments and hands over to RunChifitWith,
 * which writes the input files, forks, waits up to the time limit and then loads stdout.txt,
 * stderr.txt and events.log into the result. Snapshots stay on disk: Text, Rows, Png and File read
 * them from dir when asked, so a copy of the result must still be alive then.
 */
#include "support/E2E.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Graphics.h"

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

PngImage ReadPngIndices(const std::string& path) {
  PngImage image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  // A file that can't be read gives an image of 0 by 0 with an empty index, on which At must not
  // be called.
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return image;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.index.resize(static_cast<size_t>(image.width) * image.height, 255);
  for (size_t i = 0; i < image.index.size(); ++i) {
    // Packs the three bytes as 0xRRGGBB to match the palette entries: 255, 85, 0 becomes 0xFF5500.
    // A pixel that matches no entry keeps the 255 set by resize.
    uint32_t c = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    for (int p = 0; p < 16; ++p)
      if (kPaletteRgb[p] == c) {
        image.index[i] = static_cast<uint8_t>(p);
        break;
      }
  }
  return image;
}

namespace {
std::string SnapName(int n, const char* ext) {
  char name[32];
  // Pads with zeros to three digits: 7 and "txt" give 007.txt.
  std::snprintf(name, sizeof name, "%03d.%s", n, ext);
  return name;
}
}  // namespace

std::string RunResult::Text(int n) const { return ReadWholeFile(dir + "/" + SnapName(n, "txt")); }

std::vector<std::string> RunResult::Rows(int n) const {
  std::vector<std::string> rows;
  std::istringstream in(Text(n));
  std::string line;
  while (std::getline(in, line)) rows.push_back(line);
  // Short snapshots are filled up with empty rows and longer ones cut, so rows 0 to 24 can be
  // indexed even when the snapshot doesn't exist.
  rows.resize(25);
  return rows;
}

PngImage RunResult::Png(int n) const { return ReadPngIndices(dir + "/" + SnapName(n, "png")); }

int RunResult::SnapCount() const {
  int count = 0;
  for (const std::string& e : events)
    if (e.rfind("snap ", 0) == 0) ++count;
  return count;
}

std::string RunResult::File(const std::string& name) const { return ReadWholeFile(dir + "/" + name); }

RunResult RunChifit(const std::vector<std::string>& args, const std::string& keys,
                    const std::map<std::string, std::string>& files, int timeout_s,
                    const std::function<void(const std::string& dir)>& prepare) {
  std::vector<std::string> all = {"--display=script", "--keys=" + keys};
  all.insert(all.end(), args.begin(), args.end());
  return RunChifitWith(all, files, timeout_s, prepare);
}

RunResult RunChifitWith(const std::vector<std::string>& args, const std::map<std::string, std::string>& files,
                        int timeout_s, const std::function<void(const std::string& dir)>& prepare) {
  RunResult result;
  char tmpl[] = "/tmp/chifit-e2e-XXXXXX";
  if (!mkdtemp(tmpl)) return result;
  result.dir = tmpl;
  // A shared_ptr runs its deleter even for a null pointer, once, when the last copy goes. The
  // lambda holds its own copy of the path, and the test's failure state is read at that moment,
  // not here.
  result.cleanup = std::shared_ptr<void>(nullptr, [dir = result.dir](void*) {
    if (::testing::Test::HasFailure()) return;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  for (const auto& [name, content] : files) {
    std::ofstream out(result.dir + "/" + name, std::ios::binary);
    out << content;
  }
  if (prepare) prepare(result.dir);
  std::vector<std::string> argv_text = {"chifit"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());

  pid_t pid = fork();
  if (pid == 0) {
    // Must come before the opens below, whose relative names then land in the run folder.
    if (chdir(result.dir.c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(CHIFIT_BINARY, argv.data());
    // Reached only when execv fails. _exit leaves without running the exit handlers or flushing
    // the stdio buffers inherited from the test process.
    _exit(127);
  }
  int wstatus = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  for (;;) {
    struct rusage usage {};
    // WNOHANG returns at once while the child still runs, so the deadline can be checked between
    // polls.
    pid_t done = wait4(pid, &wstatus, WNOHANG, &usage);
    if (done == pid) {
      result.max_rss_kb = usage.ru_maxrss;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Collects the killed child so that no zombie remains; the -1 then overrides its wait
      // status. max_rss_kb stays 0 for such a run.
      waitpid(pid, &wstatus, 0);
      wstatus = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A child ended by a signal, such as a crash, also gives -1, just like one that ran too long.
  result.status = (wstatus != -1 && WIFEXITED(wstatus)) ? WEXITSTATUS(wstatus) : -1;
  result.out = ReadWholeFile(result.dir + "/stdout.txt");
  result.err = ReadWholeFile(result.dir + "/stderr.txt");
  std::istringstream log(ReadWholeFile(result.dir + "/events.log"));
  std::string line;
  while (std::getline(log, line)) result.events.push_back(line);
  return result;
}
