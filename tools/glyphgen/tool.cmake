# Our glyph set: tools/glyphgen renders the formula glyphs from the DejaVu
# outline fonts with FreeType and writes one combined FONT file per size
# directory into the home directory of the build tree.

# The character patterns of the platform layer (src/platform/char_patterns.cpp)
# are read with FreeType as well.
if(TARGET vm_platform)
  target_link_libraries(vm_platform PUBLIC PkgConfig::FREETYPE)
endif()
