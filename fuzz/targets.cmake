# The fuzz targets and what each links, for both builds that make them: the
# libFuzzer build of fuzz/CMakeLists.txt (scripts/fuzz), and the main build,
# which links each with replay_main.cpp into a plain program that ctest runs
# over the target's corpus once (tests/CMakeLists.txt).
set(LOKRA_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(LOKRA_FUZZ_TARGETS parse_number format_fixed load_user_oscillators cli_arguments batch_input question_file)
set(LOKRA_FUZZ_LIBRARIES_parse_number lokra_engine fuzz_oracles)
set(LOKRA_FUZZ_LIBRARIES_format_fixed lokra_engine fuzz_oracles)
set(LOKRA_FUZZ_LIBRARIES_load_user_oscillators lokra_catalogue)
set(LOKRA_FUZZ_LIBRARIES_cli_arguments lokra_cli_lib)
set(LOKRA_FUZZ_LIBRARIES_batch_input lokra_cli_lib)
set(LOKRA_FUZZ_LIBRARIES_question_file lokra_catalogue)

# The exact answers of the number targets, worked out with GMP (libgmp-dev).
# Without GMP (a cross build's sysroot) there is no fuzz_oracles, and the
# caller leaves out the targets that need it.
find_library(LOKRA_GMP_LIBRARY gmp)
find_path(LOKRA_GMP_INCLUDE_DIR gmp.h)
if(LOKRA_GMP_LIBRARY AND LOKRA_GMP_INCLUDE_DIR)
  add_library(fuzz_oracles STATIC ${LOKRA_FUZZ_DIR}/oracles.cpp)
  target_include_directories(fuzz_oracles PUBLIC ${LOKRA_TOP} ${LOKRA_GMP_INCLUDE_DIR})
  target_link_libraries(fuzz_oracles PUBLIC ${LOKRA_GMP_LIBRARY})
endif()
