# The figure files of the bundled examples (a line drawing and a picture),
# generated into the build tree's data directory: data/examples/.
add_executable(figgen "${CMAKE_CURRENT_LIST_DIR}/figgen.cpp")

set(VELMORA_FIGGEN_DIR "${VELMORA_BUILD_DATA_DIR}/examples")
set(VELMORA_FIGGEN_OUTPUTS
  "${VELMORA_FIGGEN_DIR}/EXAMPLE.FIG" "${VELMORA_FIGGEN_DIR}/EXAMPLE.VMX" "${VELMORA_FIGGEN_DIR}/PHOTO.BMP")
add_custom_command(OUTPUT ${VELMORA_FIGGEN_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${VELMORA_FIGGEN_DIR}"
  COMMAND figgen "${VELMORA_FIGGEN_DIR}"
  DEPENDS figgen
  COMMENT "Generating the example figure and picture"
  VERBATIM)
add_custom_target(example_figures_generated ALL DEPENDS ${VELMORA_FIGGEN_OUTPUTS})
