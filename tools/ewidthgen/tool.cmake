# The proportional width table "EWIDTH.DAT", generated from the printer
# font's metrics into the build tree's data directory.
add_executable(ewidthgen "${CMAKE_CURRENT_LIST_DIR}/ewidthgen.cpp")
target_link_libraries(ewidthgen PRIVATE vm_prnrender)

if(EXISTS "${CMAKE_SOURCE_DIR}/data/EWIDTH.DAT")
  # A hand-written table in data/ is copied by the data rule; generating the
  # same output here as well would give the file two rules.
  message(STATUS "ewidthgen: data/EWIDTH.DAT exists and is copied as it is; remove it to use the generated table")
else()
  set(VELMORA_EWIDTH_OUTPUT "${VELMORA_BUILD_DATA_DIR}/EWIDTH.DAT")
  add_custom_command(OUTPUT "${VELMORA_EWIDTH_OUTPUT}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VELMORA_BUILD_DATA_DIR}"
    COMMAND ewidthgen "${VELMORA_EWIDTH_OUTPUT}"
    DEPENDS ewidthgen
    COMMENT "Generating EWIDTH.DAT from the printer font"
    VERBATIM)
  add_custom_target(ewidth_dat_generated ALL DEPENDS "${VELMORA_EWIDTH_OUTPUT}")
endif()
