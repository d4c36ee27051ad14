// chifit's entry point: the long options (words beginning with "--") are
// taken out first; the remaining words are the system's own command line
// (a data file name, then "/e" to force the EGA screen).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/PointFile.h"
#include "fit/Fit.h"
#include "fit/Formula.h"
#include "platform/Platform.h"
#include "platform/ScreenPng.h"
#include "platform/presenters/Presenters.h"
#include "platform/presenters/ScriptPresenter.h"
#include "report/Report.h"
#include "session/Batch.h"
#include "lib/BatchFiles.h"
#include "session/Session.h"
#include "version.h"

namespace {

// Turns the command line into one of two runs: a batch fit, whose exit status main returns, or an
// interactive session. One pass over the words gathers most options in an Options value, while the
// solver, the clock and the data file options go straight into globals. Rules that join several
// options wait for main, since the options may come in any order. For a session the model, figure,
// printer and presenter are set up before RunSession is called. A refusal made here ends with
// status 2 and this usage text on standard error.
const char kUsage[] =
    "usage: chifit [OPTIONS] [DATAFILE.DAT] [/e]\n"
    "       chifit --fit=FAMILY[:TERMS|:A..B] [BATCH OPTIONS] DATAFILE... [/e]\n"
    "\n"
    "Interactive weighted least-squares curve fitting of (x, y, error) data.\n"
    "DATAFILE.DAT  a data file to fit (NONAME: type the data at the keyboard);\n"
    "              a name ending in .csv, .tsv or .txt is read as a table (and\n"
    "              any name given --columns or --err, as a whitespace table)\n"
    "/e            use the 640 x 350 (EGA) graphics screen\n"
    "\n"
    "Options:\n"
    "  --display=auto|terminal|sdl|script  how the screens are shown (default auto)\n"
    "  --keys=TEXT           the script display's keys ({Enter} {Esc} {Bksp} {Tab}\n"
    "                        {Up} {Down} {Left} {Right} {F1}..{F10} {{ {Snap})\n"
    "  --keys-file=FILE      the same, read from FILE (line ends ignored)\n"
    "  --snap-dir=DIR        where the script display writes snapshots and events.log\n"
    "  --snap-pictures       the script display's text snapshots as NNN.png pictures too\n"
    "  --printer=FILE        append the printed record to FILE\n"
    "  --print-command=\"CMD ARGS\"  pipe the printed record to CMD (no shell)\n"
    "  --clock=YYYY-MM-DDTHH:MM    a fixed start for the clock\n"
    "  --columns=X,Y,ERR     a table's columns, by number from 1 or header name\n"
    "                        (default 1,2,3; X,Y with --err)\n"
    "  --err=VALUE|sqrt|poisson  every point's error: one value, the square root\n"
    "                        of a count (at least 1), or of max(count, 1)\n"
    "  --xrange=A..B         fit only the points with A <= x <= B (either end empty)\n"
    "  --exclude=LIST        leave points out of the fit: numbers in file order\n"
    "                        (3,7,10-12) or x values (x=2.5); may be given again\n"
    "  --refine              the Exponential and the Gaussian refined by least squares\n"
    "                        in y units, starting from the log-linear fit\n"
    "  --background          with --refine: a constant background fitted too (any y)\n"
    "  --solver=auto|classic|qr  the least-squares solve: normal equations, or\n"
    "                        Householder QR where they lose digits (default auto)\n"
    "  --help, --version\n"
    "  --                    ends the options: the words after it are the data file\n"
    "                        name and /e, even when they begin with -\n"
    "\n"
    "Batch fit (no display, no keys; the result on standard output; every\n"
    "DATAFILE fitted, the outputs in their order):\n"
    "  --fit=FAMILY[:TERMS]  fit FAMILY (catalog name or letter, any case) with\n"
    "                        TERMS 2..12 (the Exponential 2, the Gaussian 3)\n"
    "  --fit=FAMILY:A..B     term scan: fit A..B terms, F-test each added term,\n"
    "                        suggest a number of terms and show its fit\n"
    "  --xequiv=MIN,MAX      the x equivalents of xmin and xmax (P, T, L, E, B)\n"
    "  --cycles=N            cycles over the x range (S, C, F, O)\n"
    "  --format=text|json|jsonl|csv  the result's form (default text); jsonl: one\n"
    "                        JSON line a file; csv of several files: a row each\n"
    "  --jobs=N              fit N files at once (default: one per processor)\n"
    "  --points=none|all     the point table in the output: never, or always\n"
    "                        (default: up to 10000 points)\n"
    "  --coefficients=FILE   also write the coefficients as CSV to FILE\n"
    "  --plot=FILE.png       write the fit's graphics screen (/e: 640 x 350)\n"
    "  --plot-scale=N        each pixel of the plot file an N x N block (1..4)\n"
    "  --fit=model --model=FORMULA  fit your own formula of x, e.g.\n"
    "                        'a1*exp(-x/t1) + a2*exp(-x/t2) + c': + - * / ^, exp log\n"
    "                        ln log10 sqrt abs sin cos tan asin acos atan sinh cosh\n"
    "                        tanh erf erfc, pi, e; every other name a parameter\n"
    "                        (without --fit: the catalog's row U fits it in a session)\n"
    "  --start=NAME=VALUE,...  starts for the model's parameters (else found by a scan)\n"
    "  --fix=NAME=VALUE,...  parameters held fixed\n"
    "  --bounds=NAME=LO..HI,...  bounds (either end may be empty)\n"
    "  --scale-errors        the errors times sqrt(chisq/dof), as gnuplot and SciPy report them\n"
    "  --max-points=N        read at most N points (default: every point; a\n"
    "                        session keeps 1024), count the rest\n"
    "  --coefficients and --plot take one DATAFILE.\n"
    "\n"
    "Figures (the batch fit's, and in a session each accepted fit's, numbered\n"
    "FILE-2, FILE-3... after the first):\n"
    "  --figure=FILE.svg|FILE.pdf|FILE.png  the fit drawn for a paper: points with\n"
    "                        error bars, the curve with its 1-sigma band, residuals\n"
    "  --figure-size=WxH     in mm (default 90x70) or inches (3.5x2.75in)\n"
    "  --xlabel=TEXT, --ylabel=TEXT  the axis titles (default: a table's header\n"
    "                        names, else x and y)\n"
    "  --logy                a logarithmic y axis (the Exponential has one anyway)\n"
    "Exit status: 0 done; 1 no display; 2 usage error (or an output file cannot\n"
    "be written); 3 key script exhausted; 4 batch: data not read, refused or too\n"
    "few for the terms; 5 batch: the fit failed (MATRIX INVERSION BOMBED), its\n"
    "result was refused (not a finite number, a Gaussian without a peak), a\n"
    "fit with a background has no start, or the model's fit found no minimum.\n"
    "Several files: the largest of theirs.\n";

// Because this does not return, callers use it in the middle of an if chain or a bool function
// without a return after it. std::exit flushes the stdio streams but does not run the destructors
// of the callers' locals, so no cleanup may depend on them.
[[noreturn]] void UsageError(const std::string& message) {
  // File names and values as given: a control character is shown by its picture.
  std::fprintf(stderr, "chifit: %s\n%s", PrintableText(message).c_str(), kUsage);
  std::exit(2);
}

// What the pass over the command line leaves for main. Values that another parser reads stay as
// typed, and the flags beside them tell an option given empty from one not given: --keys= sets
// have_keys and leaves keys empty.
struct Options {
  std::string display = "auto";
  // Built up by appending, so --keys and --keys-file may be mixed and repeated: --keys=ab, then a
  // file holding cd, then --keys=e gives abcde.
  std::string keys;
  bool have_keys = false;
  std::string snap_dir = ".";
  bool snap_pictures = false;
  PrinterTarget printer;
  std::string columns, err;  // --columns, --err as given
  std::vector<std::string> xrange, exclude;  // --xrange, --exclude as given (each may come again)
  bool refine = false;
  bool background = false;
  bool scale_errors = false;
  BatchOptionText batch;
  FigureOptionText figure;  // --figure and its options: the batch fit's and the session's
  // The options of the screens and the printed record given, which a
  // batch fit has no use for.
  std::vector<std::string> screen_options;
  // Data file names and /e in the order typed, handed unexamined to RunBatchFiles or RunSession.
  std::vector<std::string> words;
};

// A keys file is read up to a bound, so that a huge file or an endless
// one (/dev/zero) is refused with a message instead of filling the memory.
constexpr size_t kMaxKeysFile = 4 * 1024 * 1024;

// Appends the file's bytes to keys. On failure keys is left as it was and why holds the message.
bool ReadKeysFile(const std::string& path, std::string& keys, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot read the keys file '" + path + "'";
    return false;
  }
  // Takes the error of the folder test, so that a failing test counts as "not a folder" instead of
  // throwing.
  std::error_code ignored;
  // On POSIX systems a folder can be opened as a stream and fails only when read. Without this
  // test it would pass for an empty keys file.
  if (std::filesystem::is_directory(path, ignored)) {
    why = "cannot read the keys file '" + path + "': it is a folder";
    return false;
  }
  // The buffer is one byte longer than the bound, which lets one read tell the two cases apart: a
  // file of exactly 4194304 bytes is accepted, while a longer one fills all 4194305 and is refused
  // below.
  std::string text(kMaxKeysFile + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer leaves the stream in a failed state, which is the normal case
  // here, so the count of bytes read is used and not the stream's state.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxKeysFile) {
    why = "the keys file '" + path + "' is larger than 4 MiB";
    return false;
  }
  keys += text;
  return true;
}

// rfind with position 0 can match only at the start of s, so the rest of a long word is not
// searched. A word equal to the prefix matches too.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Clears t and fills it before the ranges are checked, so t is meaningful only when the result is
// true.
bool ParseClock(const std::string& text, ClockTime& t) {
  int n = 0;
  t = {};
  // Digits where the form has them: no blanks, no signs.
  const std::string form = "dddd-dd-ddTdd:dd";
  // The lengths must agree before the loop below, which indexes text by the positions of form.
  if (text.size() != form.size()) return false;
  for (size_t i = 0; i < form.size(); ++i)
    if (form[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != form[i]) return false;
  // %n stores the number of characters consumed and is not counted in sscanf's result, hence 5
  // conversions and not 6. For 2024-02-29T08:30 it gives n = 16, the whole text.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &t.year, &t.month, &t.day, &t.hour, &t.minute, &n) != 5 ||
      n != static_cast<int>(text.size()))
    return false;
  // The form admits any digits, so 2024-13-01T24:60 gets this far and is refused here. The month
  // test also keeps the index into kDays within 0..11.
  if (t.year < 1900 || t.month < 1 || t.month > 12 || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
      t.minute > 59)
    return false;
  // A day that the month has: 2020-02-31 is no date.
  const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  // February stands at 28 and the return adds the leap day: 2000-02-29 passes, as 2000 divides by
  // 400, while 1900-02-29 does not, as 1900 divides by 100 but not by 400.
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return t.day >= 1 && t.day <= kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
}

// The batch fit's options: true when name is one of them (a usage error
// when it has no value).
bool TakeBatchOption(const std::string& name, bool has_value, const std::string& value, BatchOptionText& b) {
  // Ties an option's name to the two members it fills, its text and its given flag, through
  // pointers to members. One loop then serves every row, and a further option with a value needs a
  // row here and its pair in BatchOptionText.
  struct Field {
    const char* name;
    std::string BatchOptionText::*text;
    bool BatchOptionText::*given;
  };
  static const Field kFields[] = {
      {"--fit", &BatchOptionText::fit, &BatchOptionText::fit_given},
      {"--xequiv", &BatchOptionText::xequiv, &BatchOptionText::xequiv_given},
      {"--cycles", &BatchOptionText::cycles, &BatchOptionText::cycles_given},
      {"--format", &BatchOptionText::format, &BatchOptionText::format_given},
      {"--coefficients", &BatchOptionText::coefficients, &BatchOptionText::coefficients_given},
      {"--plot", &BatchOptionText::plot, &BatchOptionText::plot_given},
      {"--plot-scale", &BatchOptionText::plot_scale, &BatchOptionText::plot_scale_given},
      {"--model", &BatchOptionText::model, &BatchOptionText::model_given},
      {"--start", &BatchOptionText::start, &BatchOptionText::start_given},
      {"--fix", &BatchOptionText::fix, &BatchOptionText::fix_given},
      {"--bounds", &BatchOptionText::bounds, &BatchOptionText::bounds_given},
      {"--jobs", &BatchOptionText::jobs, &BatchOptionText::jobs_given},
      {"--points", &BatchOptionText::points, &BatchOptionText::points_given},
      {"--max-points", &BatchOptionText::max_points, &BatchOptionText::max_points_given},
  };
  for (const Field& f : kFields) {
    if (name != f.name) continue;
    // A missing value means that there was no = at all. An empty one, as in --fit=, is stored as
    // given and left to the option's own parser.
    if (!has_value) UsageError(name + " needs a value: " + name + "=...");
    // A repeated option replaces the earlier value, unlike --keys and --exclude, which add to it:
    // --fit=L:2 --fit=L:3 leaves L:3.
    b.*(f.text) = value;
    b.*(f.given) = true;
    return true;
  }
  return false;
}

// The figure's options with a value: true when name is one of them.
bool TakeFigureOption(const std::string& name, bool has_value, const std::string& value, FigureOptionText& f) {
  // The same scheme as in TakeBatchOption. --logy takes no value, so it has its own branch in
  // ParseOptions and no row here.
  const struct {
    const char* name;
    std::string FigureOptionText::*text;
    bool FigureOptionText::*given;
  } kFields[] = {
      {"--figure", &FigureOptionText::file, &FigureOptionText::file_given},
      {"--figure-size", &FigureOptionText::size, &FigureOptionText::size_given},
      {"--xlabel", &FigureOptionText::xlabel, &FigureOptionText::xlabel_given},
      {"--ylabel", &FigureOptionText::ylabel, &FigureOptionText::ylabel_given},
  };
  for (const auto& field : kFields) {
    if (name != field.name) continue;
    if (!has_value) UsageError(name + " needs a value: " + name + "=...");
    // An empty text is kept together with its flag, so --xlabel= remains distinct from no
    // --xlabel.
    f.*(field.text) = value;
    f.*(field.given) = true;
    return true;
  }
  return false;
}

// A known option that reached no branch of ParseOptions: written without
// the value it needs (--err sqrt, --columns=), or with one it takes not.
void SayKnownOptionMisused(const std::string& name, bool has_value) {
  // Options of ParseOptions' own branches. Those of the two Take functions are absent, since these
  // report a missing value themselves.
  static const char* const kValued[] = {"--display", "--keys",   "--keys-file",     "--columns", "--err",
                                        "--snap-dir", "--printer", "--print-command", "--solver",  "--clock", "--xrange", "--exclude"};
  static const char* const kFlags[] = {"--help", "--version", "--snap-pictures", "--refine", "--background", "--logy",
                                      "--scale-errors"};
  // The name alone decides here, because both --columns and --columns= end up in this function.
  // has_value is true for the second, which was turned away for its empty value.
  for (const char* v : kValued)
    if (name == v) UsageError(name + " needs a value: " + name + "=...");
  // A flag without a value was taken by its branch before, so --refine=1 is the sort of word that
  // arrives here. A name in neither list returns to the caller, which calls it unknown.
  for (const char* f : kFlags)
    if (name == f && has_value) UsageError(name + " takes no value: " + name);
}

// Works from left to right and stops the program at the first word it refuses. --help and
// --version act on the spot, so a mistake before them is still reported and one after them is not
// seen. Besides the returned Options it changes FitSetup.solver, the clock's start and
// DataFileOptions.
Options ParseOptions(int argc, char** argv) {
  Options o;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // "--" ends the options: every word after it is the program's own (a
    // data file may then begin with "-").
    if (arg == "--" && !options_ended) {
      options_ended = true;
      continue;
    }
    // A word with a single dash, such as -x, is not an option and counts as a data file name or
    // other plain word.
    if (options_ended || !StartsWith(arg, "--")) {
      o.words.push_back(arg);
      continue;
    }
    std::string name = arg, value;
    // The first = splits the word, so later ones stay in the value: --start=a=1,b=2 gives the name
    // --start and the value a=1,b=2.
    size_t eq = arg.find('=');
    bool has_value = eq != std::string::npos;
    if (has_value) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    static const char* const kScreenOptions[] = {"--display",  "--keys",    "--keys-file",     "--snap-dir",
                                                 "--snap-pictures", "--printer", "--print-command", "--clock"};
    // Noted by name before the value is looked at. main needs the list to refuse these options
    // beside --fit, which may come later on the line.
    for (const char* screen_option : kScreenOptions)
      if (name == screen_option) o.screen_options.push_back(name);
    if (name == "--help" && !has_value) {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (name == "--version" && !has_value) {
      std::printf("chifit %s\n", CHIFIT_VERSION);
      std::exit(0);
    } else if (name == "--display" && has_value) {
      // Refusing other words here lets ChoosePresenter treat whatever is not script, sdl or
      // terminal as auto.
      if (value != "auto" && value != "terminal" && value != "sdl" && value != "script")
        UsageError("unknown display '" + value + "'");
      o.display = value;
    } else if (name == "--keys" && has_value) {
      o.keys += value;
      o.have_keys = true;
    } else if (name == "--keys-file" && has_value) {
      std::string why;
      if (!ReadKeysFile(value, o.keys, why)) UsageError(why);
      o.have_keys = true;
    } else if (name == "--columns" && has_value && !value.empty()) {
      o.columns = value;
    } else if (name == "--err" && has_value && !value.empty()) {
      o.err = value;
    } else if (name == "--xrange" && has_value && !value.empty()) {
      o.xrange.push_back(value);
    } else if (name == "--exclude" && has_value && !value.empty()) {
      o.exclude.push_back(value);
    } else if (name == "--snap-dir" && has_value) {
      // An empty value means the current folder, the same as the default.
      o.snap_dir = value.empty() ? "." : value;
    } else if (name == "--snap-pictures" && !has_value) {
      o.snap_pictures = true;
    } else if (name == "--printer" && has_value && !value.empty()) {
      o.printer.file = value;
    } else if (name == "--print-command" && has_value) {
      // Split at white space alone, with no meaning given to quotes: lpr -P "my printer" becomes
      // four words, the last two being "my and printer". A second --print-command adds its words
      // to the first one's.
      std::istringstream words(value);
      std::string word;
      while (words >> word) o.printer.command.push_back(word);
      if (o.printer.command.empty()) UsageError("--print-command needs a command");
    } else if (name == "--refine" && !has_value) {
      o.refine = true;
    } else if (name == "--background" && !has_value) {
      o.background = true;
    } else if (name == "--scale-errors" && !has_value) {
      o.scale_errors = true;
    } else if (name == "--solver" && has_value) {
      // Written straight to the global FitSetup, while refine and background go through Options
      // because main must check them against each other first.
      if (value == "auto") FitSetup.solver = SolverAuto;
      else if (value == "classic") FitSetup.solver = SolverClassic;
      else if (value == "qr") FitSetup.solver = SolverQR;
      else UsageError("unknown solver '" + value + "'");
    } else if (name == "--clock" && has_value) {
      ClockTime t;
      if (!ParseClock(value, t)) UsageError("--clock wants YYYY-MM-DDTHH:MM, not '" + value + "'");
      ClockSetStart(t);
    } else if (name == "--logy" && !has_value) {
      o.figure.logy = true;
    } else if (TakeFigureOption(name, has_value, value, o.figure)) {
    } else if (TakeBatchOption(name, has_value, value, o.batch)) {
    } else {
      // Reached when no branch above took the word. The call exits with a precise message for a
      // known name, and otherwise the whole word is reported as typed.
      SayKnownOptionMisused(name, has_value);
      UsageError("unknown option '" + arg + "'");
    }
  }
  std::string why;
  // Done after the loop because columns and err are read together and may be given in either
  // order. Both are empty strings when neither option was given.
  if (!ParsePointFileOptions(o.columns, o.err, DataFileOptions, why)) UsageError(why);
  if (o.xrange.size() > 1) UsageError("--xrange is given twice");
  // The one range and every --exclude list are parsed into the same DataFileOptions.selection.
  if (!o.xrange.empty() && !ParseXRange(o.xrange[0], DataFileOptions.selection, why)) UsageError(why);
  for (const std::string& list : o.exclude)
    if (!ParseExcludeList(list, DataFileOptions.selection, why)) UsageError(why);
  return o;
}

// Looks only at the X11 and Wayland variables and opens no connection. A variable that is set but
// empty counts as absent.
bool HaveWindowDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// Chooses and makes the presenter; when none can be had, the reason is
// kept for the graphics error text and the session's fatal path reports it.
void ChoosePresenter(const Options& o) {
  std::string why;
  std::unique_ptr<Presenter> presenter;
  if (o.display == "script") {
    std::string error;
    auto tokens = ParseKeyScript(o.keys, error);
    // A malformed key script is a usage error at once, before any screen is set up.
    if (!tokens) UsageError(error);
    auto script = std::make_unique<ScriptPresenter>(std::move(*tokens), o.snap_dir);
    // The constructor cannot return a failure, so the snapshot folder's trouble is asked for right
    // after it, before the presenter is handed over.
    if (!script->SnapDirFailure().empty()) UsageError("--snap-dir: " + script->SnapDirFailure());
    script->SetTextPictures(o.snap_pictures);
    presenter = std::move(script);
  } else if (o.display == "sdl") {
    // A display asked for by name has no fallback: if it cannot be made, its reason is kept and
    // the other kind is not tried.
    presenter = MakeSdlPresenter(why);
  } else if (o.display == "terminal") {
    presenter = MakeTerminalPresenter(why);
  } else {
    std::string sdl_why, term_why;
    // With auto the window comes first, but only when SDL was built in and a display is announced.
    // Otherwise sdl_why stays empty and the terminal is tried directly.
    if (SdlPresenterBuilt() && HaveWindowDisplay()) presenter = MakeSdlPresenter(sdl_why);
    if (!presenter) presenter = MakeTerminalPresenter(term_why);
    // When both attempts failed the two reasons are joined with "; ". When the window gave no
    // reason, the terminal's stands alone.
    if (!presenter) why = !sdl_why.empty() ? sdl_why + "; " + term_why : term_why;
  }
  if (presenter)
    SetPresenter(std::move(presenter));
  else
    SetPresenterFailure(why);
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  // Checked after the whole line is read, so that --keys=... --display=script works in this order
  // too.
  if (options.have_keys && options.display != "script")
    UsageError("--keys and --keys-file need --display=script");
  if (options.background && !options.refine) UsageError("--background needs --refine");
  // Set before the two roads part, so FitSetup holds these choices for a batch fit as for a
  // session.
  FitSetup.refine = options.refine;
  FitSetup.background = options.background;
  const BatchOptionText& batch = options.batch;
  FigureRequest figure;
  std::string figure_why;
  // Parsed for both roads: the batch request and SessionFigure each take this figure, and a bad
  // figure option is refused whichever road follows.
  if (!ParseFigureOptions(options.figure, figure, figure_why)) UsageError(figure_why);
  if (batch.fit_given) {
    if (!options.screen_options.empty())
      UsageError(options.screen_options.front() + " has no place in a batch fit: --fit shows no screen and prints no record");
    BatchRequest request;
    std::string why;
    FormulaError formula_error;
    // This parse serves the error message alone and its result is dropped; ParseBatchOptions gets
    // the text again. A missing --model is left for that call to judge.
    if (batch.model_given && !ParseFormula(batch.model, &formula_error)) {
      // The formula with a caret under the place: its lines as they are.
      std::fprintf(stderr, "chifit: %s\n%s", FormulaErrorText(batch.model, formula_error).c_str(), kUsage);
      return 2;
    }
    if (!ParseBatchOptions(batch, request, why)) UsageError(why);
    // These three are no part of BatchOptionText, so they are added to the request once the
    // options have been parsed.
    request.png_bytes = GraphicsPng;
    request.scale_errors = options.scale_errors;
    request.figure = figure;
    return RunBatchFiles(request, options.words);
  }
  if (batch.start_given || batch.fix_given || batch.bounds_given || batch.model_given) {
    // A session with the user's own model: one more catalog row.
    if (!batch.model_given) UsageError("--start, --fix and --bounds need --model");
    FormulaError formula_error;
    if (!ParseFormula(batch.model, &formula_error)) {
      std::fprintf(stderr, "chifit: %s\n%s", FormulaErrorText(batch.model, formula_error).c_str(), kUsage);
      return 2;
    }
    // A copy, since the model parser wants the fit named although no --fit was typed. The xequiv
    // and cycles flags are cleared in the copy only: with --model=a*x --cycles=3 the parser does
    // not see --cycles as given, and the test of batch further down refuses it as needing --fit.
    BatchOptionText model_options = batch;
    model_options.fit = "model";
    model_options.xequiv_given = model_options.cycles_given = false;
    BatchRequest model_request;
    std::string why;
    if (!ParseModelOptions(model_options, model_request, why)) UsageError(why);
    // The session gets the model through this global, filled only after the formula and its
    // settings have passed.
    ModelRequest.given = true;
    ModelRequest.text = batch.model;
    ModelRequest.settings = model_request.model_settings;
  }
  if (options.scale_errors) UsageError("--scale-errors needs --fit");
  // From here on there is no --fit, so an option that only a batch fit uses is refused and not
  // silently ignored. The typed options are tested, not the changed copy made for the model.
  if (batch.xequiv_given || batch.cycles_given || batch.format_given || batch.coefficients_given ||
      batch.plot_given || batch.plot_scale_given || batch.jobs_given || batch.points_given ||
      batch.max_points_given)
    UsageError("--xequiv, --cycles, --format, --coefficients, --plot, --plot-scale, --jobs, --points and --max-points need --fit");
  SessionFigure = figure;
  PrinterConfigure(options.printer);
  // Comes after every usage check in main, so a refused command line ends before a window or
  // terminal presenter is made.
  ChoosePresenter(options);
  RunSession(options.words);
}
