# Our glyph set: tools/glyphgen renders the formula glyphs from the DejaVu
# outline fonts with FreeType and writes one combined FONT file per size
# directory into the build tree's home directory, under "FONTS\" (the "Font="
# of the default settings), each with its OUTLINES (which face, character,
# size and pen position each glyph was rendered from). The program indexes
# them itself at start.

set(VELMORA_DEJAVU_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH
    "Directory of the DejaVu fonts the formula glyphs are made from")

add_executable(glyphgen "${CMAKE_SOURCE_DIR}/tools/glyphgen/glyphgen.cpp")
target_link_libraries(glyphgen PRIVATE vm_fonts PkgConfig::FREETYPE)

set(VELMORA_GLYPH_DIR "${VELMORA_BUILD_DATA_DIR}/FONTS")
set(VELMORA_GLYPH_FILES
    "${VELMORA_GLYPH_DIR}/Font12/FONT" "${VELMORA_GLYPH_DIR}/Font16/FONT"
    "${VELMORA_GLYPH_DIR}/Font24/FONT" "${VELMORA_GLYPH_DIR}/Font32/FONT"
    "${VELMORA_GLYPH_DIR}/Font12/OUTLINES" "${VELMORA_GLYPH_DIR}/Font16/OUTLINES"
    "${VELMORA_GLYPH_DIR}/Font24/OUTLINES" "${VELMORA_GLYPH_DIR}/Font32/OUTLINES")
foreach(f DejaVuSerif.ttf DejaVuSerif-Italic.ttf DejaVuSans.ttf)
  if(NOT EXISTS "${VELMORA_DEJAVU_DIR}/${f}")
    message(WARNING "${VELMORA_DEJAVU_DIR}/${f} is missing: the glyph files cannot be built "
                    "(install fonts-dejavu-core and fonts-dejavu-extra, or set VELMORA_DEJAVU_DIR)")
  endif()
endforeach()
add_custom_command(OUTPUT ${VELMORA_GLYPH_FILES}
  COMMAND glyphgen --fonts "${VELMORA_DEJAVU_DIR}" --out "${VELMORA_GLYPH_DIR}"
  DEPENDS glyphgen
  COMMENT "Rendering the formula glyphs into ${VELMORA_GLYPH_DIR}"
  VERBATIM)
add_custom_target(velmora_glyphs ALL DEPENDS ${VELMORA_GLYPH_FILES})
