/*
 * Looks up the listed cairo functions at run time and opens font files as faces for cairo to draw
 * with. OpenCairoFace goes through LoadCairo before it calls any of the pointers. It then ties the
 * FreeType face to the cairo face, so that one destroy frees both and their library.
 */
#include "prnrender/cairo_library.h"

#include "platform/freetype_library.h"
#include "platform/runtime_library.h"

namespace vm {

#define VM_CAIRO_DEFINE(name) decltype(&::name) name = nullptr;
VM_CAIRO_FUNCTIONS(VM_CAIRO_DEFINE)
#undef VM_CAIRO_DEFINE

bool LoadCairo(std::string& error) {
  static std::string failure;
  // Runs on the first call only: a failed load is not tried again, and later calls report the same
  // reason.
  static const bool loaded = [] {
    static RuntimeLibrary library("libcairo.so.2");
    std::string why;
    if (!library.Load(why)) {
      failure = "cannot load cairo: " + why;
      return false;
    }
#define VM_CAIRO_BIND(name)                 \
  if (!library.Bind(name, #name, why)) {    \
    failure = "cannot load cairo: " + why;  \
    return false;                           \
  }
    VM_CAIRO_FUNCTIONS(VM_CAIRO_BIND)
#undef VM_CAIRO_BIND
    return true;
  }();
  if (!loaded) error = failure;
  return loaded;
}

namespace {

const cairo_user_data_key_t kFaceKey = {0};

void ReleaseFace(void* p) {
  FT_Face ft = static_cast<FT_Face>(p);
  // Read before FT_Done_Face, which frees the glyph slot that leads to the library.
  FT_Library lib = ft->glyph->library;
  FT_Done_Face(ft);
  FT_Done_FreeType(lib);
}

}  // namespace

cairo_font_face_t* OpenCairoFace(const std::string& path, FT_Face* ftOut) {
  if (ftOut) *ftOut = nullptr;
  std::string unloaded;
  if (path.empty() || !LoadCairo(unloaded)) return nullptr;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return nullptr;
  FT_Face ft = nullptr;
  if (FT_New_Face(lib, path.c_str(), 0, &ft) != 0 || ft->units_per_EM == 0) {
    if (ft) FT_Done_Face(ft);
    FT_Done_FreeType(lib);
    return nullptr;
  }
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(ft, 0);
  // Until this succeeds nothing else frees ft and lib, so the failure path does.
  if (cairo_font_face_set_user_data(cf, &kFaceKey, ft, ReleaseFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cf);
    FT_Done_Face(ft);
    FT_Done_FreeType(lib);
    return nullptr;
  }
  if (ftOut) *ftOut = ft;
  return cf;
}

}  // namespace vm
