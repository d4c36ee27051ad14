// The cairo functions the figures call, each defined here as a call
// through a pointer that OpenCairoLibrary finds in libcairo when a figure
// is first drawn, so that a run that draws none starts without loading
// cairo, fontconfig, freetype, pixman and the X libraries they link. A new
// cairo call in the figures needs one line in the list below (the linker
// names any that is missing).

#include "figure/CairoLibrary.h"

#include "platform/OpenedLibrary.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <dlfcn.h>

#include <cstdlib>

// X(return type, name, (parameters), (arguments)), as cairo's headers declare them.
#define CHIFIT_CAIRO_FUNCTIONS(X)                                                                              \
  X(void, cairo_arc, (cairo_t* cr, double xc, double yc, double radius, double angle1, double angle2),         \
    (cr, xc, yc, radius, angle1, angle2))                                                                      \
  X(void, cairo_clip, (cairo_t* cr), (cr))                                                                     \
  X(void, cairo_close_path, (cairo_t* cr), (cr))                                                               \
  X(cairo_t*, cairo_create, (cairo_surface_t* target), (target))                                               \
  X(void, cairo_debug_reset_static_data, (void), ())                                                           \
  X(void, cairo_destroy, (cairo_t* cr), (cr))                                                                  \
  X(void, cairo_fill, (cairo_t* cr), (cr))                                                                     \
  X(void, cairo_fill_preserve, (cairo_t* cr), (cr))                                                            \
  X(cairo_surface_t*, cairo_image_surface_create, (cairo_format_t format, int width, int height),              \
    (format, width, height))                                                                                   \
  X(unsigned char*, cairo_image_surface_get_data, (cairo_surface_t* surface), (surface))                       \
  X(int, cairo_image_surface_get_height, (cairo_surface_t* surface), (surface))                                \
  X(int, cairo_image_surface_get_stride, (cairo_surface_t* surface), (surface))                                \
  X(int, cairo_image_surface_get_width, (cairo_surface_t* surface), (surface))                                 \
  X(void, cairo_line_to, (cairo_t* cr, double x, double y), (cr, x, y))                                        \
  X(void, cairo_move_to, (cairo_t* cr, double x, double y), (cr, x, y))                                        \
  X(void, cairo_new_sub_path, (cairo_t* cr), (cr))                                                             \
  X(void, cairo_paint, (cairo_t* cr), (cr))                                                                    \
  X(cairo_surface_t*, cairo_pdf_surface_create_for_stream, (cairo_write_func_t write_func, void* closure,      \
     double width_in_points, double height_in_points),                                                         \
    (write_func, closure, width_in_points, height_in_points))                                                  \
  X(void, cairo_pdf_surface_set_metadata, (cairo_surface_t* surface, cairo_pdf_metadata_t metadata,            \
     const char* utf8),                                                                                        \
    (surface, metadata, utf8))                                                                                 \
  X(void, cairo_rectangle, (cairo_t* cr, double x, double y, double width, double height),                     \
    (cr, x, y, width, height))                                                                                 \
  X(void, cairo_restore, (cairo_t* cr), (cr))                                                                  \
  X(void, cairo_rotate, (cairo_t* cr, double angle), (cr, angle))                                              \
  X(void, cairo_save, (cairo_t* cr), (cr))                                                                     \
  X(void, cairo_scale, (cairo_t* cr, double sx, double sy), (cr, sx, sy))                                      \
  X(void, cairo_select_font_face, (cairo_t* cr, const char* family, cairo_font_slant_t slant,                  \
     cairo_font_weight_t weight),                                                                              \
    (cr, family, slant, weight))                                                                               \
  X(void, cairo_set_dash, (cairo_t* cr, const double* dashes, int num_dashes, double offset),                  \
    (cr, dashes, num_dashes, offset))                                                                          \
  X(void, cairo_set_font_size, (cairo_t* cr, double size), (cr, size))                                         \
  X(void, cairo_set_line_cap, (cairo_t* cr, cairo_line_cap_t line_cap), (cr, line_cap))                        \
  X(void, cairo_set_line_join, (cairo_t* cr, cairo_line_join_t line_join), (cr, line_join))                    \
  X(void, cairo_set_line_width, (cairo_t* cr, double width), (cr, width))                                      \
  X(void, cairo_set_source_rgba, (cairo_t* cr, double red, double green, double blue, double alpha),           \
    (cr, red, green, blue, alpha))                                                                             \
  X(void, cairo_show_text, (cairo_t* cr, const char* utf8), (cr, utf8))                                        \
  X(cairo_status_t, cairo_status, (cairo_t* cr), (cr))                                                         \
  X(const char*, cairo_status_to_string, (cairo_status_t status), (status))                                    \
  X(void, cairo_stroke, (cairo_t* cr), (cr))                                                                   \
  X(void, cairo_surface_destroy, (cairo_surface_t* surface), (surface))                                        \
  X(void, cairo_surface_finish, (cairo_surface_t* surface), (surface))                                         \
  X(void, cairo_surface_flush, (cairo_surface_t* surface), (surface))                                          \
  X(cairo_status_t, cairo_surface_status, (cairo_surface_t* surface), (surface))                               \
  X(cairo_surface_t*, cairo_svg_surface_create_for_stream, (cairo_write_func_t write_func, void* closure,      \
     double width_in_points, double height_in_points),                                                         \
    (write_func, closure, width_in_points, height_in_points))                                                  \
  X(void, cairo_svg_surface_restrict_to_version, (cairo_surface_t* surface, cairo_svg_version_t version),      \
    (surface, version))                                                                                        \
  X(void, cairo_svg_surface_set_document_unit, (cairo_surface_t* surface, cairo_svg_unit_t unit),              \
    (surface, unit))                                                                                           \
  X(void, cairo_text_extents, (cairo_t* cr, const char* utf8, cairo_text_extents_t* extents),                  \
    (cr, utf8, extents))                                                                                       \
  X(void, cairo_translate, (cairo_t* cr, double tx, double ty), (cr, tx, ty))

namespace {

// Stands in for the linked cairo library: one list of functions is expanded three times, into a
// table of pointers, the lookups that fill it, and definitions under cairo's own names that call
// through it. OpenCairoLibrary must return true before any of those names is called, since the
// pointers are null until then. The first call does the opening and its result is kept for the
// life of the process. ReleaseCairoCaches comes last, when no drawing is left to do, and relies on
// the flag set by a complete opening.
constexpr const char* kCairoLibrary = "libcairo.so.2";

// One member for each function in the list, named like the function it points to, so that the
// macros can reach both by the same name. Because the members come from the list, the table can't
// fall out of step with the lookups or the definitions.
struct CairoFunctions {
// For cairo_fill this gives void (*cairo_fill)(cairo_t* cr) = nullptr. The parameters travel in
// their own parentheses, so their commas don't split the macro's arguments.
#define CHIFIT_CAIRO_POINTER(ret, name, params, args) ret(*name) params = nullptr;
  CHIFIT_CAIRO_FUNCTIONS(CHIFIT_CAIRO_POINTER)
#undef CHIFIT_CAIRO_POINTER
  void (*FcFini)(void) = nullptr;  // fontconfig's, found through cairo's own libraries
};

// Filled only while OpenOnce runs and just read afterwards, so drawing threads need no lock once
// OpenCairoLibrary has returned to them. After a failed opening some pointers may be set and
// others still null, which is why the result, not the table, says whether cairo can be used.
CairoFunctions cairo;
// Set once, where cairo was opened (under the guard of OpenCairoLibrary's
// static), and read at exit, when the threads that drew figures are done.
bool opened_ok = false;

// Runs once, as the initializer of the static in OpenCairoLibrary. Every early return hands back
// lib without setting ok here, so success is recorded only after the whole list has been found.
OpenedLibrary OpenOnce() {
  // CHIFIT_CAIRO_LIBRARY names another file to open, so that a test can
  // see the figures' refusal where cairo is missing.
  const char* other = std::getenv("CHIFIT_CAIRO_LIBRARY");
  // An empty variable counts as unset. The variable is read at the first opening only, so a test
  // has to set it before any figure is drawn in the process.
  const char* file = other != nullptr && *other != '\0' ? other : kCairoLibrary;
  OpenedLibrary lib = OpenLibrary(file, "figures need cairo");
  // Without a handle there is nothing to search, so the lookups are skipped and lib goes back as
  // OpenLibrary left it.
  if (!lib.handle) return lib;
// The return inside the macro leaves OpenOnce itself at the first function that is not found.
// #name makes the text to look up and cairo.name the slot it belongs to, so the two can't
// disagree.
#define CHIFIT_CAIRO_FIND(ret, name, params, args) \
  if (!FindLibraryFunction(lib, file, "figures need cairo 1.15.10 or later", #name, cairo.name)) return lib;
  // Expands to one lookup per entry, in the order of the list. All are done here, up front, so
  // that a library lacking a function is refused before drawing starts rather than in the middle
  // of a figure.
  CHIFIT_CAIRO_FUNCTIONS(CHIFIT_CAIRO_FIND)
#undef CHIFIT_CAIRO_FIND
  cairo.FcFini = reinterpret_cast<void (*)(void)>(dlsym(lib.handle, "FcFini"));
  // Reached whether or not FcFini was found: drawing doesn't need it, so a null pointer there is
  // no reason to refuse cairo.
  lib.ok = true;
  // A plain copy of the success, so that ReleaseCairoCaches can ask at exit without calling
  // OpenCairoLibrary, which would load cairo in a run that drew nothing.
  opened_ok = true;
  return lib;
}

}  // namespace

// Cheap to call before each figure: after the first call it only copies the stored result. A
// failure is kept as well, so installing cairo while the process runs changes nothing.
bool OpenCairoLibrary(std::string& why) {
  // The language guarantees that a local static is initialized once even when several threads
  // arrive together; the others wait until OpenOnce is done, and then see the filled table.
  static const OpenedLibrary opened = OpenOnce();
  // Overwritten on every call, successful ones included, so an earlier message in the caller's
  // string does not survive.
  why = opened.why;
  return opened.ok;
}

// Meant for the end of the process: nothing here marks cairo as closed again, and the pointers
// stay set.
void ReleaseCairoCaches() {
  // Covers both a run that never drew and one whose opening failed; past this point every pointer
  // from the list is known to be set.
  if (!opened_ok) return;
  // Comes before FcFini because cairo's font caches hold fontconfig objects, which must be let go
  // before fontconfig itself is shut down.
  cairo.cairo_debug_reset_static_data();
  // The lookup may have found no such function, and then fontconfig's data is simply left in
  // place.
  if (cairo.FcFini) cairo.FcFini();
}

// For cairo_fill this defines extern "C" void cairo_fill(cairo_t* cr), whose body calls the
// pointer that FoundFunction returns with (cr). C linkage makes it the very function cairo's
// headers declare, so callers include those headers and link as usual. The return also suits the
// void functions, as C++ lets them return a void expression.
#define CHIFIT_CAIRO_DEFINE(ret, name, params, args) \
  extern "C" ret name params { return FoundFunction(cairo.name, #name, "cairo") args; }
// Must stand outside the unnamed namespace, since the other sources that call cairo link against
// these definitions. As cairo's headers are included above, an entry whose return type differs
// from theirs does not compile.
CHIFIT_CAIRO_FUNCTIONS(CHIFIT_CAIRO_DEFINE)
#undef CHIFIT_CAIRO_DEFINE
