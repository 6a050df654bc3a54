// FreeType, loaded when a font file is first opened (platform/
// runtime_library.h): a run that prints to a dot-matrix printer reads no
// font file, and loading FreeType with the libraries it brings at every
// start costs a short print more than drawing its page. The calls read as
// FreeType calls: inside namespace vm the names below are pointers into the
// loaded library, except FT_Init_FreeType, which loads it first and fails
// as FreeType itself would when it cannot be loaded.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <string>

// The FreeType functions the program calls, FT_Init_FreeType aside.
#define VM_FREETYPE_FUNCTIONS(X) \
  X(FT_Done_Face) X(FT_Done_FreeType) X(FT_Get_Advance) X(FT_Get_Char_Index) X(FT_Load_Glyph) X(FT_New_Face) \
  X(FT_Render_Glyph) X(FT_Select_Size) X(FT_Set_Char_Size) X(FT_Set_Charmap)

namespace vm {

#define VM_FREETYPE_DECLARE(name) extern decltype(&::name) name;
VM_FREETYPE_FUNCTIONS(VM_FREETYPE_DECLARE)
#undef VM_FREETYPE_DECLARE

// Loads FreeType once; false, with the reason, when it cannot be loaded
// (the pointers stay null).
bool LoadFreeType(std::string& error);

// Loads the library, then is FreeType's own FT_Init_FreeType; an error
// (FT_Err_Cannot_Open_Resource) when it cannot be loaded. A pointer like
// the others, so that a call finds it and not the library's declaration.
extern decltype(&::FT_Init_FreeType) FT_Init_FreeType;

}  // namespace vm
