# The build step of lokracalc_check_registers (LokraCalcFunctions.cmake):
#   cmake -DLOKRACALC_CLI=<program> -DSOURCE=<file> -DFAMILY=<family> -DOSC=<MHz>
#         -DSYNR=<macro> -DREFDV=<macro> -DPOSTDIV=<macro> [-DFDIV=<macro>]
#         -DSTAMP=<file> -P LokraCalcCheckRegisters.cmake
# Reads each macro's #define in SOURCE, hands the values to lokracalc-cli
# decode and touches STAMP when every check passes. Otherwise it prints what
# it read and decode's report, and fails.

set(where "")
set(problems "")

# The file as a list of its lines, so that a line's index is its number
# less one. List syntax is taken out of the text first (';' separates
# elements, brackets would join them).
file(READ "${SOURCE}" text)
string(REPLACE "\r" "" text "${text}")
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "[" "<open>" text "${text}")
string(REPLACE "]" "<close>" text "${text}")
string(REPLACE "\\" "<backslash>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

# C's value of an integer literal, in hexadecimal, or "" when TEXT is not one.
# A leading 0 is octal in C (decode would read 010 as ten), so it is turned
# into the number the compiler sees.
function(c_integer_value text out)
  string(REGEX REPLACE "[uUlL]+$" "" digits "${text}")
  set(base 10)
  if(digits MATCHES "^0[xX]([0-9a-fA-F]+)$")
    set(base 16)
    set(digits "${CMAKE_MATCH_1}")
  elseif(digits MATCHES "^0[bB]([01]+)$")
    set(base 2)
    set(digits "${CMAKE_MATCH_1}")
  elseif(digits MATCHES "^0([0-7]+)$")
    set(base 8)
    set(digits "${CMAKE_MATCH_1}")
  elseif(NOT digits MATCHES "^(0|[1-9][0-9]*)$")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(value 0)
  string(LENGTH "${digits}" n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${digits}" ${i} 1 digit)
    string(FIND "0123456789abcdef" "${digit}" d)
    if(d LESS 0)
      string(TOLOWER "${digit}" digit)
      string(FIND "0123456789abcdef" "${digit}" d)
    endif()
    if(value GREATER 1000000)
      # Far beyond a register: decode refuses it as too large all the same.
      break()
    endif()
    math(EXPR value "${value} * ${base} + ${d}")
  endforeach()
  math(EXPR value "${value}" OUTPUT_FORMAT HEXADECIMAL)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# macro_value(NAME OUT): the value of `#define NAME value` in SOURCE.
function(macro_value name out)
  set(found "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*define[ \t]+${name}[ \t]+(.*)$")
      list(APPEND found "${number}")
      set(raw "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  get_filename_component(file "${SOURCE}" NAME)
  list(LENGTH found count)
  if(count EQUAL 0)
    set(problems "${problems}${file}: no '#define ${name} <value>' found\n" PARENT_SCOPE)
    return()
  endif()
  if(count GREATER 1)
    list(JOIN found ", " at)
    set(problems "${problems}${file}: ${name} is defined ${count} times (lines ${at}); the check reads one definition\n"
        PARENT_SCOPE)
    return()
  endif()
  # The value without comments, blanks and enclosing parentheses.
  string(REGEX REPLACE "/\\*.*\\*/" "" value "${raw}")
  string(REGEX REPLACE "//.*$" "" value "${value}")
  string(STRIP "${value}" value)
  while(value MATCHES "^\\((.*)\\)$")
    string(STRIP "${CMAKE_MATCH_1}" value)
  endwhile()
  c_integer_value("${value}" number)
  string(REPLACE "<semicolon>" ";" value "${value}")
  string(REPLACE "<open>" "[" value "${value}")
  string(REPLACE "<close>" "]" value "${value}")
  string(REPLACE "<backslash>" "\\" value "${value}")
  if(number STREQUAL "")
    set(problems "${problems}${file}:${found}: ${name} is '${value}', not an integer literal this check can read\n"
        PARENT_SCOPE)
    return()
  endif()
  set(where "${where}  ${file}:${found}: ${name} ${value}\n" PARENT_SCOPE)
  set(${out} "${number}" PARENT_SCOPE)
endfunction()

set(args decode --family "${FAMILY}" --osc "${OSC}")
foreach(register IN ITEMS SYNR REFDV POSTDIV FDIV)
  if(NOT "${${register}}" STREQUAL "")
    macro_value("${${register}}" value)
    string(TOLOWER "--${register}" option)
    list(APPEND args "${option}" "${value}")
  endif()
endforeach()
if(NOT problems STREQUAL "")
  file(REMOVE "${STAMP}")
  message(FATAL_ERROR "lokracalc_check_registers: cannot read the PLL registers of ${SOURCE}:\n${problems}")
endif()

execute_process(COMMAND "${LOKRACALC_CLI}" ${args} RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE errors)
if(NOT result STREQUAL "0")
  file(REMOVE "${STAMP}")
  # The report as decode prints it, then the reason for the failure.
  list(JOIN args " " command)
  message(NOTICE "PLL registers read from ${SOURCE}:\n${where}lokracalc-cli ${command}:\n${report}${errors}")
  message(FATAL_ERROR "lokracalc_check_registers: the PLL registers of ${SOURCE} fail the checks above "
                      "(lokracalc-cli decode exit ${result})")
endif()
file(TOUCH "${STAMP}")
