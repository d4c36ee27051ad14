// The .csv, .tsv and whitespace table readers. The first byte of an input chooses the form
// and the command line's choice of columns and errors; the rest is the
// file. Properties:
// - the same file handed over in small pieces reads the same;
// - a read file gives at most 1024 points, each finite with a nonzero err
//   and its variance err², err as --err gave it; a refusal says why in
//   printable text;
// - the points read, written back as a .csv file and as a .DAT file, read
//   back as the same points through either reader.

#include <cmath>
#include <cstdio>
#include <string>

#include "FuzzCheck.h"
#include "data/PointStream.h"

namespace {

bool SamePoints(const PointFileResult& a, const PointFileResult& b) {
  if (a.status != b.status || a.npts != b.npts || a.left_out != b.left_out ||
      a.left_out_at_least != b.left_out_at_least || a.refusal != b.refusal)
    return false;
  for (int i = 1; i <= a.npts; ++i)
    if (!SameBits(a.x[i], b.x[i]) || !SameBits(a.y[i], b.y[i]) || !SameBits(a.err[i], b.err[i]) ||
        !SameBits(a.variance[i], b.variance[i]))
      return false;
  return true;
}

std::string Exact(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const PointFileForm form = choice & 8 ? PointFileForm::kText : choice & 1 ? PointFileForm::kTsv : PointFileForm::kCsv;
  PointFileOptions options;
  switch ((choice >> 1) & 3) {
    case 0: break;
    case 1: options.columns = {"1", "2"}, options.err_from = ErrSource::kValue, options.err_value = 0.5; break;
    case 2: options.columns = {"1", "2"}, options.err_from = choice & 16 ? ErrSource::kPoisson : ErrSource::kSqrt; break;
    default: options.columns = {"x", "Y", "err"}; break;
  }

  static PointFileResult whole, pieces, back_csv, back_dat;
  ReadPointsFromText(text, form, options, "FUZZ.CSV", whole);
  PieceSource source(text, static_cast<uint32_t>(size * 2654435761u) ^ choice);
  ReadPoints(source, form, options, "FUZZ.CSV", pieces);
  FUZZ_CHECK(SamePoints(whole, pieces), "read in pieces, the file reads the same");

  if (whole.status == PointFileStatus::kRefused) {
    FUZZ_CHECK(!whole.refusal.empty(), "a refusal says why");
    for (char c : whole.refusal)
      FUZZ_CHECK(c == '\n' || (static_cast<unsigned char>(c) >= 32 && c != 127),
                 "the refusal shows no control byte");
    return 0;
  }
  FUZZ_CHECK(whole.status == PointFileStatus::kRead, "read or refused");
  FUZZ_CHECK(whole.npts >= 0 && whole.npts <= 1024, "at most 1024 points");
  for (int i = 1; i <= whole.npts; ++i) {
    FUZZ_CHECK(std::isfinite(whole.x[i]) && std::isfinite(whole.y[i]) && std::isfinite(whole.err[i]),
               "every value is finite");
    FUZZ_CHECK(whole.err[i] != 0.0, "no point has err 0");
    FUZZ_CHECK(SameBits(whole.variance[i], SquareOf(whole.err[i])), "variance is err squared");
    if (options.err_from == ErrSource::kValue) FUZZ_CHECK(whole.err[i] == 0.5, "err is the --err value");
    if (options.err_from == ErrSource::kSqrt)
      FUZZ_CHECK(whole.y[i] >= 1 && SameBits(whole.err[i], static_cast<double>(std::sqrt(
                                                                static_cast<long double>(whole.y[i])))),
                 "err is the square root of the count");
    if (options.err_from == ErrSource::kPoisson)
      FUZZ_CHECK(SameBits(whole.err[i], static_cast<double>(std::sqrt(static_cast<long double>(std::fmax(whole.y[i], 1.0))))),
                 "err is the square root of max(count, 1)");
  }

  std::string csv, dat;
  for (int i = 1; i <= whole.npts; ++i) {
    csv += Exact(whole.x[i]) + "," + Exact(whole.y[i]) + "," + Exact(whole.err[i]) + "\n";
    dat += Exact(whole.x[i]) + " " + Exact(whole.y[i]) + " " + Exact(whole.err[i]) + "\r\n";
  }
  ReadPointsFromText(csv, PointFileForm::kCsv, PointFileOptions{}, "BACK.CSV", back_csv);
  ReadPointsFromText(dat, PointFileForm::kDat, PointFileOptions{}, "BACK.DAT", back_dat);
  FUZZ_CHECK(back_csv.status == PointFileStatus::kRead && back_dat.status == PointFileStatus::kRead,
             "the points written back are read");
  FUZZ_CHECK(back_csv.npts == whole.npts && back_dat.npts == whole.npts, "as many points read back");
  for (int i = 1; i <= whole.npts; ++i)
    FUZZ_CHECK(SameBits(back_csv.x[i], whole.x[i]) && SameBits(back_csv.y[i], whole.y[i]) &&
                   SameBits(back_csv.err[i], whole.err[i]) && SameBits(back_dat.x[i], whole.x[i]) &&
                   SameBits(back_dat.y[i], whole.y[i]) && SameBits(back_dat.err[i], whole.err[i]),
               "the same points read back through either reader");
  return 0;
}
