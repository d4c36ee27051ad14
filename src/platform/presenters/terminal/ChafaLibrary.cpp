// The chafa functions the terminal display calls to encode iTerm2 images,
// each defined here as a call through a pointer that OpenChafaLibrary finds
// in libchafa when such images are chosen, so that every other run starts
// without loading chafa and glib. A new chafa call needs one line in the
// list below (the linker names any that is missing).

#include "platform/presenters/terminal/ChafaLibrary.h"

#include "platform/OpenedLibrary.h"

#include <chafa.h>

#include <cstdlib>
#include <string>

// X(return type, name, (parameters), (arguments)), as chafa's and glib's headers
// declare them; g_string_free is glib's, found through libchafa's own libraries.
#define CHIFIT_CHAFA_FUNCTIONS(X)                                                                              \
  X(ChafaCanvasConfig*, chafa_canvas_config_new, (void), ())                                                   \
  X(void, chafa_canvas_config_set_canvas_mode, (ChafaCanvasConfig* config, ChafaCanvasMode mode),              \
    (config, mode))                                                                                            \
  X(void, chafa_canvas_config_set_cell_geometry, (ChafaCanvasConfig* config, gint cell_width,                  \
     gint cell_height),                                                                                        \
    (config, cell_width, cell_height))                                                                         \
  X(void, chafa_canvas_config_set_dither_mode, (ChafaCanvasConfig* config, ChafaDitherMode dither_mode),       \
    (config, dither_mode))                                                                                     \
  X(void, chafa_canvas_config_set_geometry, (ChafaCanvasConfig* config, gint width, gint height),              \
    (config, width, height))                                                                                   \
  X(void, chafa_canvas_config_set_pixel_mode, (ChafaCanvasConfig* config, ChafaPixelMode pixel_mode),          \
    (config, pixel_mode))                                                                                      \
  X(void, chafa_canvas_config_set_preprocessing_enabled, (ChafaCanvasConfig* config,                           \
     gboolean preprocessing_enabled),                                                                          \
    (config, preprocessing_enabled))                                                                           \
  X(void, chafa_canvas_config_unref, (ChafaCanvasConfig* config), (config))                                    \
  X(void, chafa_canvas_draw_all_pixels, (ChafaCanvas* canvas, ChafaPixelType src_pixel_type,                   \
     const guint8* src_pixels, gint src_width, gint src_height, gint src_rowstride),                           \
    (canvas, src_pixel_type, src_pixels, src_width, src_height, src_rowstride))                                \
  X(ChafaCanvas*, chafa_canvas_new, (const ChafaCanvasConfig* config), (config))                               \
  X(GString*, chafa_canvas_print, (ChafaCanvas* canvas, ChafaTermInfo* term_info), (canvas, term_info))        \
  X(void, chafa_canvas_unref, (ChafaCanvas* canvas), (canvas))                                                 \
  X(void, chafa_set_n_threads, (gint n), (n))                                                                  \
  X(ChafaTermInfo*, chafa_term_info_new, (void), ())                                                           \
  X(gint, chafa_term_info_set_seq, (ChafaTermInfo* term_info, ChafaTermSeq seq, const gchar* str,              \
     GError** error),                                                                                          \
    (term_info, seq, str, error))                                                                              \
  X(void, chafa_term_info_unref, (ChafaTermInfo* term_info), (term_info))                                      \
  X(gchar*, g_string_free, (GString* string, gboolean free_segment), (string, free_segment))

namespace {

constexpr const char* kChafaLibrary = "libchafa.so.0";

struct ChafaFunctions {
#define CHIFIT_CHAFA_POINTER(ret, name, params, args) ret(*name) params = nullptr;
  CHIFIT_CHAFA_FUNCTIONS(CHIFIT_CHAFA_POINTER)
#undef CHIFIT_CHAFA_POINTER
};

ChafaFunctions chafa;

OpenedLibrary OpenFile(const char* file) {
  OpenedLibrary lib = OpenLibrary(file, "iTerm2 images need chafa");
  if (!lib.handle) return lib;
#define CHIFIT_CHAFA_FIND(ret, name, params, args) \
  if (!FindLibraryFunction(lib, file, "iTerm2 images need chafa 1.10 or later", #name, chafa.name)) return lib;
  CHIFIT_CHAFA_FUNCTIONS(CHIFIT_CHAFA_FIND)
#undef CHIFIT_CHAFA_FIND
  lib.ok = true;
  return lib;
}

}  // namespace

bool OpenChafaLibrary(std::string& why) {
  // CHIFIT_CHAFA_LIBRARY names another file to open, so that a test can
  // see the display draw without chafa; the display is opened on the main
  // thread, and each file once.
  static std::string tried;
  static OpenedLibrary opened;
  const char* other = std::getenv("CHIFIT_CHAFA_LIBRARY");
  const std::string file = other != nullptr && *other != '\0' ? other : kChafaLibrary;
  if (file != tried) {
    opened = OpenFile(file.c_str());
    tried = file;
  }
  why = opened.why;
  return opened.ok;
}

#define CHIFIT_CHAFA_DEFINE(ret, name, params, args) \
  extern "C" ret name params { return FoundFunction(chafa.name, #name, "chafa") args; }
CHIFIT_CHAFA_FUNCTIONS(CHIFIT_CHAFA_DEFINE)
#undef CHIFIT_CHAFA_DEFINE
