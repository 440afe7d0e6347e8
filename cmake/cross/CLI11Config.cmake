# CLI11 for the cross build. It is header-only, but the build machine's
# package points at all of /usr/include, whose C headers would shadow the
# cross compiler's own: only CLI11's folder is copied into the build tree.
if(NOT TARGET CLI11::CLI11)
  file(COPY /usr/include/CLI DESTINATION ${CMAKE_BINARY_DIR}/cli11/include)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES
                        INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/cli11/include)
endif()
