# CLI11 is header-only. In the builds for another platform (emscripten, mingw:
# CLI11_DIR names this folder) its Debian headers are used as they are,
# through a folder that holds nothing but them: putting /usr/include itself on
# the path would mix the host's C library headers into the build.
if(NOT LOKRA_CLI11_HEADERS)
  set(LOKRA_CLI11_HEADERS /usr/include)
endif()
if(NOT TARGET CLI11::CLI11)
  set(_lokra_cli11_stage "${CMAKE_BINARY_DIR}/cli11-include")
  file(MAKE_DIRECTORY "${_lokra_cli11_stage}")
  if(NOT EXISTS "${_lokra_cli11_stage}/CLI")
    file(CREATE_LINK "${LOKRA_CLI11_HEADERS}/CLI" "${_lokra_cli11_stage}/CLI" SYMBOLIC)
  endif()
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_lokra_cli11_stage}")
endif()
set(CLI11_FOUND TRUE)
