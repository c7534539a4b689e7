# What the tree's three CMake projects share: the root, web/ (emscripten) and
# fuzz/ (clang with libFuzzer). Included before project(), so that each names
# the one version: project(... VERSION ${LOKRA_VERSION}).
#
# The folders' own settings travel on their targets: lokra_engine carries the
# include root and the floating-point rule to whatever links it
# (engine/CMakeLists.txt), so every project builds the engine that ships.

set(LOKRA_VERSION 1.1.0)
# The include root: sources include "engine/...", "cli/..." from here, in
# whichever project builds them.
get_filename_component(LOKRA_TOP "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
add_compile_options(-Wall -Wextra -Wpedantic)

# After project(): the build type where the generator has one and none is given.
macro(lokra_default_build_type type)
  if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE ${type} CACHE STRING "Build type" FORCE)
  endif()
endmacro()
