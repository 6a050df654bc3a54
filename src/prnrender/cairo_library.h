// cairo, loaded when the virtual printer first makes a PDF (its PNG pages
// need none; platform/runtime_library.h): a run that prints to a file or
// a printer, or shows a screen, never loads it and the dozen libraries it
// brings (X11, fontconfig, pixman ...). The calls read as cairo calls: the
// pointers below, named as the functions, hide the library's declarations
// inside namespace vm.
#pragma once
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <string>

// The cairo functions the program calls.
#define VM_CAIRO_FUNCTIONS(X) \
  X(cairo_append_path) X(cairo_arc_negative) X(cairo_clip) X(cairo_close_path) X(cairo_copy_path) \
  X(cairo_create) X(cairo_destroy) X(cairo_fill) X(cairo_font_face_destroy) X(cairo_font_face_set_user_data) \
  X(cairo_font_options_create) X(cairo_font_options_destroy) X(cairo_font_options_set_antialias) \
  X(cairo_font_options_set_hint_metrics) X(cairo_font_options_set_hint_style) \
  X(cairo_ft_font_face_create_for_ft_face) X(cairo_image_surface_create) X(cairo_image_surface_get_data) \
  X(cairo_image_surface_get_stride) X(cairo_line_to) X(cairo_mask) X(cairo_matrix_init) \
  X(cairo_matrix_init_scale) X(cairo_matrix_translate) X(cairo_move_to) X(cairo_new_path) \
  X(cairo_new_sub_path) X(cairo_paint) X(cairo_path_destroy) X(cairo_pattern_create_for_surface) \
  X(cairo_pattern_destroy) X(cairo_pattern_set_extend) X(cairo_pattern_set_filter) \
  X(cairo_pattern_set_matrix) X(cairo_pdf_surface_create_for_stream) X(cairo_pdf_surface_set_metadata) \
  X(cairo_pdf_surface_set_size) X(cairo_recording_surface_create) X(cairo_rectangle) X(cairo_restore) \
  X(cairo_save) X(cairo_scale) X(cairo_set_dash) X(cairo_set_fill_rule) X(cairo_set_font_face) \
  X(cairo_set_font_matrix) X(cairo_set_font_options) X(cairo_set_font_size) X(cairo_set_line_cap) \
  X(cairo_set_line_width) X(cairo_set_operator) X(cairo_set_source) X(cairo_set_source_rgb) \
  X(cairo_set_source_rgba) X(cairo_set_source_surface) X(cairo_show_page) X(cairo_show_text_glyphs) \
  X(cairo_status) X(cairo_status_to_string) X(cairo_stroke) X(cairo_surface_destroy) X(cairo_surface_finish) \
  X(cairo_surface_flush) X(cairo_surface_mark_dirty) X(cairo_surface_set_mime_data) X(cairo_surface_status) \
  X(cairo_transform) X(cairo_translate)

namespace vm {

#define VM_CAIRO_DECLARE(name) extern decltype(&::name) name;
VM_CAIRO_FUNCTIONS(VM_CAIRO_DECLARE)
#undef VM_CAIRO_DECLARE

// Loads cairo once; false, with the reason, when it cannot be loaded (the
// pointers stay null).
bool LoadCairo(std::string& error);

// The font file at `path` opened as a FreeType face with a library of its
// own and handed to cairo, which frees both when it lets go of the face
// (cairo_font_face_destroy). Null when cairo is not loaded or the file is
// no face; *ft, when given, is the FreeType face.
cairo_font_face_t* OpenCairoFace(const std::string& path, FT_Face* ft = nullptr);

}  // namespace vm
