# The functions of find_package(LokraCalc). Both run lokracalc-cli at build
# time, not at configure time, and each step leaves a stamp file behind, so a
# build runs it again only when its arguments, the program or (for the check)
# the source it reads have changed: a second build has nothing to do.
include_guard(GLOBAL)

set_property(GLOBAL PROPERTY LOKRACALC_CHECK_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/LokraCalcCheckRegisters.cmake")

# The checks both functions make of their call; sets `state` in the caller to
# the folder of the step's own files (arguments, stamps).
macro(_lokracalc_begin fn target)
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${fn}: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(arg_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "${fn}: no value after ${arg_KEYWORDS_MISSING_VALUES}")
  endif()
  foreach(_lokracalc_key IN ITEMS ${ARGN})
    if("${arg_${_lokracalc_key}}" STREQUAL "")
      message(FATAL_ERROR "${fn}: ${_lokracalc_key} is required")
    endif()
  endforeach()
  if(NOT TARGET "${target}")
    message(FATAL_ERROR "${fn}: no target named '${target}' (call it after add_executable or add_library)")
  endif()
  get_target_property(_lokracalc_type "${target}" TYPE)
  get_target_property(_lokracalc_imported "${target}" IMPORTED)
  if(_lokracalc_type STREQUAL "INTERFACE_LIBRARY" OR _lokracalc_imported)
    message(FATAL_ERROR "${fn}: '${target}' is an interface or imported target; it needs a target that is built")
  endif()
  # A step's output belongs to a target of the same folder: the makefile
  # generators build it only there.
  get_target_property(_lokracalc_dir "${target}" SOURCE_DIR)
  if(NOT _lokracalc_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    message(FATAL_ERROR "${fn}: call it in the folder that makes '${target}' (${_lokracalc_dir})")
  endif()
  set(state "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/lokracalc/${target}")
endmacro()

# Sets `name` in the caller to the file name, in `state`, of a step's stamp
# and arguments: readable, and one of its own for each distinct IDENTITY
# (a C identifier alone would give board/clock.h and board_clock.h the same
# files). A step of the same identity given twice for one target is refused
# with MESSAGE rather than left to CMake's "already has a custom rule".
macro(_lokracalc_step_name fn kind identity message)
  string(MD5 _lokracalc_hash "${identity}")
  string(SUBSTRING "${_lokracalc_hash}" 0 8 _lokracalc_hash)
  string(MAKE_C_IDENTIFIER "${kind}_${identity}" name)
  string(SUBSTRING "${name}" 0 48 name)
  set(name "${name}_${_lokracalc_hash}")
  get_property(_lokracalc_steps GLOBAL PROPERTY LOKRACALC_STEPS)
  if("${state}/${name}" IN_LIST _lokracalc_steps)
    message(FATAL_ERROR "${fn}: ${message}")
  endif()
  set_property(GLOBAL APPEND PROPERTY LOKRACALC_STEPS "${state}/${name}")
endmacro()

# Writes FILE only when CONTENT differs from it. The step depends on the
# file, so that a changed argument makes it again whatever the generator:
# ninja and CMake's makefiles see a changed command line themselves, not
# every generator does.
function(_lokracalc_record file content)
  file(WRITE "${file}.new" "${content}")
  file(COPY_FILE "${file}.new" "${file}" ONLY_IF_DIFFERENT)
  file(REMOVE "${file}.new")
endfunction()

# lokracalc_clock_header(<target> FAMILY <family> OSC <MHz> BUS <MHz>
#     [TOLERANCE_PPM <ppm>] [PREFER window|low-vco|high-vco] [STRICT]
#     [SYNR <byte>] [REFDV <byte>] [POSTDIV <byte>] [VCO_MIN <MHz>] [VCO_MAX <MHz>]
#     [PREFIX <name>] [OUTPUT <file>])
# Makes the C header of `lokracalc-cli find ... --export c` at build time,
# in <build folder>/lokracalc/<target>/<file> (default lokracalc_clock.h),
# and puts that folder on the target's include path. Without TOLERANCE_PPM
# the bus must be reached exactly: a header never holds a clock other than
# the one asked for unless the call says how far off it may be. A request
# that is missed or cannot be reached fails the build with the program's
# reason, and the last header made stays as it was.
function(lokracalc_clock_header target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "STRICT"
                        "FAMILY;OSC;BUS;TOLERANCE_PPM;PREFER;SYNR;REFDV;POSTDIV;VCO_MIN;VCO_MAX;PREFIX;OUTPUT" "")
  _lokracalc_begin(lokracalc_clock_header "${target}" FAMILY OSC BUS)
  if("${arg_OUTPUT}" STREQUAL "")
    set(arg_OUTPUT lokracalc_clock.h)
  endif()
  # One spelling per file (./clock.h is clock.h, board\clock.h is
  # board/clock.h as Windows reads it), so that the checks below see through
  # another way of writing the same header.
  string(REPLACE "\\" "/" output "${arg_OUTPUT}")
  cmake_path(NORMAL_PATH output)
  cmake_path(GET output FILENAME file_name)
  if(IS_ABSOLUTE "${output}" OR output MATCHES "^\\.\\.(/|$)" OR file_name STREQUAL "" OR file_name MATCHES "^\\.\\.?$")
    message(FATAL_ERROR "lokracalc_clock_header: OUTPUT '${arg_OUTPUT}' must name a file inside the target's "
                        "include folder (such as clock.h or board/clock.h)")
  endif()
  set(include_dir "${CMAKE_CURRENT_BINARY_DIR}/lokracalc/${target}")
  set(header "${include_dir}/${output}")
  _lokracalc_step_name(lokracalc_clock_header header "${output}"
                       "'${target}' has a header ${output} already; give the second one an OUTPUT (and a PREFIX) of its own")
  if("${arg_TOLERANCE_PPM}" STREQUAL "")
    set(arg_TOLERANCE_PPM 0)
  endif()

  set(cli_args find --family "${arg_FAMILY}" --osc "${arg_OSC}" --bus "${arg_BUS}"
               --tolerance-ppm "${arg_TOLERANCE_PPM}")
  foreach(key IN ITEMS PREFER SYNR REFDV POSTDIV VCO_MIN VCO_MAX PREFIX)
    if(NOT "${arg_${key}}" STREQUAL "")
      string(TOLOWER "--${key}" option)
      string(REPLACE "_" "-" option "${option}")
      list(APPEND cli_args "${option}" "${arg_${key}}")
    endif()
  endforeach()
  if(arg_STRICT)
    list(APPEND cli_args --strict)
  endif()
  list(APPEND cli_args --export c --output "${header}")

  set(stamp "${state}/${name}.stamp")
  _lokracalc_record("${state}/${name}.args" "${cli_args}")
  get_filename_component(header_dir "${header}" DIRECTORY)
  file(MAKE_DIRECTORY "${header_dir}")
  # The header is a byproduct: --output leaves it untouched when its content
  # is the same, so what includes it is compiled again only when it changed.
  add_custom_command(OUTPUT "${stamp}"
                     BYPRODUCTS "${header}"
                     COMMAND "${CMAKE_COMMAND}" -E make_directory "${header_dir}"
                     COMMAND LokraCalc::lokracalc-cli ${cli_args}
                     COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
                     DEPENDS "$<TARGET_FILE:LokraCalc::lokracalc-cli>" "${state}/${name}.args"
                     COMMENT "lokracalc-cli: ${output} for ${target}: ${arg_FAMILY}, ${arg_OSC} MHz oscillator, ${arg_BUS} MHz bus"
                     VERBATIM)
  target_sources("${target}" PRIVATE "${stamp}")
  target_include_directories("${target}" PRIVATE "${include_dir}")
endfunction()

# lokracalc_check_registers(<target> FAMILY <family> OSC <MHz> SOURCE <file>
#     SYNR <macro> REFDV <macro> POSTDIV <macro> [FDIV <macro>])
# Checks register values set by hand in the firmware's own SOURCE: each
# named macro's `#define` there (a C integer literal: decimal, 0x hex, 0
# octal, 0b binary, any U/L suffix, in parentheses or not; comments and what
# #if 0 skips do not count) goes to
# `lokracalc-cli decode` at build time, before the target is compiled. A
# check that fails fails the build with decode's report, so a hand edit that
# breaks the PLL cannot ship; the check runs again whenever SOURCE changes.
function(lokracalc_check_registers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FAMILY;OSC;SOURCE;SYNR;REFDV;POSTDIV;FDIV" "")
  _lokracalc_begin(lokracalc_check_registers "${target}" FAMILY OSC SOURCE SYNR REFDV POSTDIV)
  get_filename_component(source "${arg_SOURCE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT EXISTS "${source}" OR IS_DIRECTORY "${source}")
    message(FATAL_ERROR "lokracalc_check_registers: SOURCE ${source} is not a file")
  endif()
  get_property(script GLOBAL PROPERTY LOKRACALC_CHECK_SCRIPT)
  set(check_args -DLOKRACALC_CLI=$<TARGET_FILE:LokraCalc::lokracalc-cli> "-DSOURCE=${source}"
                 "-DFAMILY=${arg_FAMILY}" "-DOSC=${arg_OSC}" "-DSYNR=${arg_SYNR}" "-DREFDV=${arg_REFDV}"
                 "-DPOSTDIV=${arg_POSTDIV}" "-DFDIV=${arg_FDIV}")
  file(RELATIVE_PATH shown "${CMAKE_CURRENT_SOURCE_DIR}" "${source}")
  # A file may hold more than one setting (one to boot with, one to run):
  # each set of macros is a check of its own.
  _lokracalc_step_name(lokracalc_check_registers check
                       "${shown};${arg_SYNR};${arg_REFDV};${arg_POSTDIV};${arg_FDIV}"
                       "'${target}' has this check of ${shown} (the same macros) already")
  set(stamp "${state}/${name}.stamp")
  _lokracalc_record("${state}/${name}.args" "${check_args}")
  add_custom_command(OUTPUT "${stamp}"
                     COMMAND "${CMAKE_COMMAND}" ${check_args} "-DSTAMP=${stamp}" -P "${script}"
                     DEPENDS "${source}" "$<TARGET_FILE:LokraCalc::lokracalc-cli>" "${script}" "${state}/${name}.args"
                     COMMENT "lokracalc-cli: checking the PLL registers of ${shown} for ${target}"
                     VERBATIM)
  target_sources("${target}" PRIVATE "${stamp}")
endfunction()
