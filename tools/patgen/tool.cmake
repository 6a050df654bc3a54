# The pattern table "CHARPAT.DAT": every character pattern of the Shinonome
# 16-dot fonts, rendered at build time into the build tree's home directory
# so that the programs map it instead of opening the fonts.
set(VELMORA_KANJI_FONT_FILE "/usr/share/fonts/X11/misc/shnmk16.pcf.gz")
set(VELMORA_ANK_FONT_FILE "/usr/share/fonts/X11/misc/shnm8x16r.pcf.gz")

add_executable(patgen "${CMAKE_CURRENT_LIST_DIR}/patgen.cpp")
target_link_libraries(patgen PRIVATE vm_platform)

if(EXISTS "${VELMORA_KANJI_FONT_FILE}" AND EXISTS "${VELMORA_ANK_FONT_FILE}")
  set(VELMORA_PATTERN_TABLE "${VELMORA_BUILD_DATA_DIR}/CHARPAT.DAT")
  add_custom_command(OUTPUT "${VELMORA_PATTERN_TABLE}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VELMORA_BUILD_DATA_DIR}"
    COMMAND patgen "--kanji=${VELMORA_KANJI_FONT_FILE}" "--ank=${VELMORA_ANK_FONT_FILE}" "${VELMORA_PATTERN_TABLE}"
    DEPENDS patgen "${VELMORA_KANJI_FONT_FILE}" "${VELMORA_ANK_FONT_FILE}"
    COMMENT "Rendering the character patterns into CHARPAT.DAT"
    VERBATIM)
  add_custom_target(pattern_table_generated ALL DEPENDS "${VELMORA_PATTERN_TABLE}")
else()
  message(WARNING "the Shinonome fonts are missing (install xfonts-shinonome): no pattern table is built, "
                  "and the programs read the fonts themselves when they are there")
endif()
