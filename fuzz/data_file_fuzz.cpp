// The .DAT reader. Each input is a data file. Properties:
// - the reader's points, refusal and left-out count equal those of a
//   reference reading written here from the file rules (strtod for the
//   values), with the refused field's line;
// - the same file handed over in small pieces reads the same;
// - loaded by the session's data step from a real file, a refused file
//   leaves the data set and the plot limits exactly as they were, and a
//   good one gives the reference points sorted stably by x with finite
//   plot limits and decimals in range.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "data/Data.h"
#include "data/Scale.h"
#include "platform/Console.h"
#include "platform/Platform.h"
#include "platform/presenters/ScriptPresenter.h"

namespace {

struct RefPoint {
  double x, y, err, var;
};

struct Reference {
  bool refused = false;
  long long bad_line = 0;
  bool too_large = false;
  std::vector<RefPoint> points;
  uint64_t left_out = 0;
  bool at_least = false;
};

class RefReader {
 public:
  explicit RefReader(std::string_view text) : d_(text.substr(0, text.find('\x1a'))) {}

  Reference Run() {
    Reference r;
    while (!AtEnd() && r.points.size() < 1024) {
      RefPoint p{};
      if (!Point(p)) {
        r.refused = true;
        r.bad_line = bad_line_;
        r.too_large = too_large_;
        r.points.clear();
        return r;
      }
      if (p.err != 0.0) {
        p.var = static_cast<double>(static_cast<long double>(p.err) * p.err);
        r.points.push_back(p);
      }
    }
    while (!AtEnd()) {
      RefPoint p{};
      if (!Point(p)) {
        r.at_least = true;
        break;
      }
      if (p.err != 0.0) ++r.left_out;
    }
    return r;
  }

 private:
  static bool Sep(char c) { return static_cast<unsigned char>(c) <= 32; }
  bool AtEnd() const { return at_ >= d_.size(); }

  long long LineAt(size_t pos) const {
    long long line = 1;
    for (size_t i = 0; i < pos; ++i)
      if (d_[i] == '\r' || (d_[i] == '\n' && (i == 0 || d_[i - 1] != '\r'))) ++line;
    return line;
  }

  // One number; false for a field that is not one.
  bool Number(double& v) {
    while (at_ < d_.size() && Sep(d_[at_])) ++at_;
    v = 0;
    if (at_ >= d_.size()) return true;
    const size_t start = at_;
    while (at_ < d_.size() && !Sep(d_[at_])) ++at_;
    const std::string f(d_.substr(start, at_ - start));
    size_t i = 0;
    if (f[i] == '+' || f[i] == '-') ++i;
    const size_t digits_from = i;
    size_t digits = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i, ++digits;
    bool point = false;
    if (i < f.size() && f[i] == '.') {
      point = true;
      ++i;
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i, ++digits;
    }
    bool good = digits > 0 || point;
    if (good && i < f.size() && (f[i] == 'e' || f[i] == 'E')) {
      ++i;
      if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
      size_t exp_digits = 0;
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i, ++exp_digits;
      good = exp_digits > 0;
    }
    good = good && i == f.size() && f.size() <= 4096;
    if (!good) return Refuse(start, false);
    if (f.find_first_of("123456789", digits_from) >= (f.find_first_of("eE") == std::string::npos
                                                          ? f.size()
                                                          : f.find_first_of("eE"))) {
      v = f[0] == '-' ? -0.0 : 0.0;  // no digit but zeros before the exponent
      return true;
    }
    v = std::strtod(f.c_str(), nullptr);
    if (std::isinf(v)) return Refuse(start, true);
    return true;
  }

  bool Refuse(size_t start, bool too_large) {
    bad_line_ = LineAt(start);
    too_large_ = too_large;
    return false;
  }

  bool Point(RefPoint& p) {
    if (!Number(p.x) || !Number(p.y) || !Number(p.err)) return false;
    while (at_ < d_.size() && d_[at_] != '\r' && d_[at_] != '\n') ++at_;
    if (at_ < d_.size()) {
      const char c = d_[at_++];
      if (c == '\r' && at_ < d_.size() && d_[at_] == '\n') ++at_;
    }
    return true;
  }

  std::string_view d_;
  size_t at_ = 0;
  long long bad_line_ = 0;
  bool too_large_ = false;
};

void CheckResult(const PointFileResult& got, const Reference& want) {
  FUZZ_CHECK(got.status == (want.refused ? PointFileStatus::kRefused : PointFileStatus::kRead),
             "refused exactly when a field is no number or too large");
  if (want.refused) {
    const std::string line = ", line " + std::to_string(want.bad_line) + ": \"";
    FUZZ_CHECK(got.refusal.find(line) != std::string::npos, "the refusal names the field's line");
    FUZZ_CHECK(got.refusal.find(want.too_large ? "is too large a number." : "is not a number.") !=
                   std::string::npos,
               "the refusal says why");
    for (char c : got.refusal)
      FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && c != 127, "the refusal shows no control byte");
    return;
  }
  FUZZ_CHECK(got.npts == static_cast<int>(want.points.size()), "the points that are kept");
  for (int i = 1; i <= got.npts; ++i) {
    const RefPoint& p = want.points[i - 1];
    FUZZ_CHECK(SameBits(got.x[i], p.x) && SameBits(got.y[i], p.y) && SameBits(got.err[i], p.err) &&
                   SameBits(got.variance[i], p.var),
               "each point's x, y, err and variance");
  }
  FUZZ_CHECK(got.left_out == want.left_out && got.left_out_at_least == want.at_least,
             "the points left out after the 1024th");
}

bool SamePoints(const PointFileResult& a, const PointFileResult& b) {
  if (a.status != b.status || a.npts != b.npts || a.left_out != b.left_out ||
      a.left_out_at_least != b.left_out_at_least || a.refusal != b.refusal)
    return false;
  for (int i = 1; i <= a.npts; ++i)
    if (!SameBits(a.x[i], b.x[i]) || !SameBits(a.y[i], b.y[i]) || !SameBits(a.err[i], b.err[i]))
      return false;
  return true;
}

// The data set the session had before the file: three points and their limits.
struct Before {
  DataSetRecord data;
  PlotScaleRecord scale;
};

std::string gFile;  // the data file the session step reads, in a folder of its own
std::unique_ptr<Before> gBefore;

int gHere = -1, gThere = -1;  // the current folder, and the file's folder

void SetUp() {
  if (!gFile.empty()) return;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  static std::string dir = std::string(base) + "/chifit-fuzz-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) std::abort();
  gHere = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  gThere = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (gHere < 0 || gThere < 0) std::abort();
  // The file is named as the session names it: a bare name in the current
  // folder, which is the file's folder while it is read.
  gFile = "FUZZ.DAT";
  std::atexit([] {
    unlink((dir + "/FUZZ.DAT").c_str());
    rmdir(dir.c_str());
  });
  DataSet = DataSetRecord{};
  DataSet.npts = 3;
  for (int i = 1; i <= 3; ++i) {
    DataSet.x[i] = i;
    DataSet.y[i] = 2.5 * i;
    DataSet.err[i] = 0.5;
    DataSet.variance[i] = 0.25;
  }
  ComputePlotLimits();
  gBefore = std::make_unique<Before>(Before{DataSet, PlotScale});
}

void CheckSessionLoad(std::string_view text, const Reference& want) {
  if (fchdir(gThere) != 0) std::abort();
  {
    std::ofstream out(gFile, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  std::memcpy(&DataSet, &gBefore->data, sizeof DataSet);
  std::memcpy(&PlotScale, &gBefore->scale, sizeof PlotScale);
  ConReset();
  std::string error;
  SetPresenter(std::make_unique<ScriptPresenter>(*ParseKeyScript("xxxx", error), ""));
  DataFile.DataFileName = gFile;
  ReadDataFile();
  if (fchdir(gHere) != 0) std::abort();
  if (want.refused) {
    FUZZ_CHECK(!DataFile.FileFound && DataFile.FileRefused, "a refused file is said to be refused");
    FUZZ_CHECK(std::memcmp(&DataSet, &gBefore->data, sizeof DataSet) == 0,
               "a refused file leaves the data set as it was");
    FUZZ_CHECK(std::memcmp(&PlotScale, &gBefore->scale, sizeof PlotScale) == 0,
               "a refused file leaves the plot limits as they were");
    return;
  }
  FUZZ_CHECK(DataFile.FileFound && !DataFile.FileRefused, "a good file is loaded");
  std::vector<size_t> order(want.points.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return want.points[a].x < want.points[b].x; });
  FUZZ_CHECK(DataSet.npts == want.points.size(), "the data set holds the kept points");
  for (size_t i = 0; i < order.size(); ++i) {
    const RefPoint& p = want.points[order[i]];
    const size_t k = i + 1;
    FUZZ_CHECK(SameBits(DataSet.x[k], p.x) && SameBits(DataSet.y[k], p.y) && SameBits(DataSet.err[k], p.err) &&
                   SameBits(DataSet.variance[k], p.var),
               "the points sorted by x, equal x in file order");
  }
  FUZZ_CHECK(DataFile.PointsLeftOut == want.left_out, "the left-out count is kept");
  if (DataSet.npts >= 1) {
    const PlotScaleRecord& s = PlotScale;
    FUZZ_CHECK(std::isfinite(s.xmin) && std::isfinite(s.xmax) && std::isfinite(s.ymin) && std::isfinite(s.ymax) &&
                   std::isfinite(s.ydatamin) && std::isfinite(s.xtickstep),
               "the plot limits are finite");
    // The limits are multiples of a step formed by repeated addition: they
    // may pass the data by the stepping's 1e-10 of slack.
    const double lo = DataSet.x[1], hi = DataSet.x[DataSet.npts];
    FUZZ_CHECK(s.xmin <= lo + 1e-9 * std::fmax(1.0, std::fabs(lo)) &&
                   s.xmax >= hi - 1e-9 * std::fmax(1.0, std::fabs(hi)),
               "the x limits hold the data");
    FUZZ_CHECK(s.xdecimals >= 0 && s.xdecimals <= 3 && s.ydecimals >= 0 && s.ydecimals <= 4,
               "the decimals are in range");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUp();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Reference want = RefReader(text).Run();

  static PointFileResult whole, pieces;
  ReadPointsFromText(text, PointFileForm::kDat, PointFileOptions{}, "FUZZ.DAT", whole);
  CheckResult(whole, want);

  PieceSource source(text, static_cast<uint32_t>(size * 2654435761u));
  ReadPoints(source, PointFileForm::kDat, PointFileOptions{}, "FUZZ.DAT", pieces);
  FUZZ_CHECK(SamePoints(whole, pieces), "read in pieces, the file reads the same");

  CheckSessionLoad(text, want);
  return 0;
}
