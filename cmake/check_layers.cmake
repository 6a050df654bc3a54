# Checks that every source of src/<layer>/ includes headers only of its own
# folder and of the layers below it. Run as a script:
#   cmake -DVELMORA_SOURCE_DIR=<top> -DVELMORA_LAYERS_FILE=<file> -P check_layers.cmake
# where the layers file (written when the build is configured) sets
# VELMORA_LAYERS (the layers in order) and VELMORA_BELOW_<layer> for each.
include("${VELMORA_LAYERS_FILE}")
set(faults "")
foreach(layer ${VELMORA_LAYERS})
  file(GLOB files "${VELMORA_SOURCE_DIR}/src/${layer}/*.h" "${VELMORA_SOURCE_DIR}/src/${layer}/*.cpp")
  foreach(f ${files})
    file(STRINGS "${f}" includes REGEX "^#include \"[a-z_]+/")
    foreach(inc ${includes})
      string(REGEX MATCH "^#include \"([a-z_]+)/" _ "${inc}")
      set(dir "${CMAKE_MATCH_1}")
      if(dir STREQUAL layer)
        continue()
      endif()
      list(FIND VELMORA_LAYERS "${dir}" known)
      list(FIND VELMORA_BELOW_${layer} "${dir}" below)
      if(known GREATER -1 AND below EQUAL -1)
        file(RELATIVE_PATH rel "${VELMORA_SOURCE_DIR}" "${f}")
        string(APPEND faults "  ${rel}: ${inc} (${dir} is not below ${layer})\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Layers look only down; these includes look up or sideways:\n${faults}")
endif()
