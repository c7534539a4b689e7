#!/usr/bin/env bash
# cmake_package_test.sh SOURCE_TOP [BUILD_DIR]: the CMake package of
# lokracalc-cli used as a firmware's build uses it. With BUILD_DIR, its
# components cli and cmake_package are installed with `cmake --install` into a
# temporary prefix first; without, the installed package is used (the .deb:
# scripts/install_check, scripts/fresh-check).
# For make and for ninja, the firmware-like project in
# tests/install/cmake_package:
#   the first build makes the header and compiles; a second build does
#   nothing; a newer program makes the header again, which keeps its bytes
#   and time stamp, so nothing is compiled; a changed bus makes the header
#   again and recompiles; an
#   unreachable bus fails the build with lokracalc-cli's reason (again on the
#   next build) and leaves the last header as it was; a hand edit of board.h
#   that breaks the PLL fails the build with decode's report.
# Then the register check's reading of C literals, case by case, the calls
# refused when CMake configures, and the README's example (its lines of
# CMake, with the sources of tests/install/cmake_package/readme): it builds,
# natively and with a cross toolchain file that searches packages only in
# the target's root, and a second build does nothing.
set -euo pipefail
top=$(realpath "$1")
fixture=$top/tests/install/cmake_package
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if [ $# -ge 2 ]; then
  prefix=$work/prefix
  for component in cli cmake_package; do
    cmake --install "$2" --prefix "$prefix" --component "$component" >/dev/null
  done
  prefix_args=(-DCMAKE_PREFIX_PATH="$prefix")
  package_dir=$prefix/lib/cmake/LokraCalc cli=$prefix/bin/lokracalc-cli
else
  prefix_args=()
  package_dir=/usr/lib/cmake/LokraCalc cli=/usr/bin/lokracalc-cli
fi

generators=("Unix Makefiles")
if command -v ninja >/dev/null; then generators+=(Ninja); else echo "note: no ninja; make only"; fi

# build NAME: builds the project, its output in $work/NAME.log; returns its exit code.
build() { cmake --build "$bin" >"$work/$1.log" 2>&1; }
log() { cat "$work/$1.log"; }
# The lines that say a step ran: the header made, the check, a compile, a link.
work_lines() { grep -E 'lokracalc-cli:|Building C|Linking C' "$work/$1.log" || true; }
set_bus() { sed -i -E "s/BUS [0-9.]+\)/BUS $1)/" "$src/CMakeLists.txt"; }

for generator in "${generators[@]}"; do
  g=${generator// /-}
  src=$work/src-$g bin=$work/build-$g
  cp -r "$fixture" "$src"
  header=$bin/lokracalc/firmware/lokracalc_clock.h
  cmake -S "$src" -B "$bin" -G "$generator" "${prefix_args[@]}" >"$work/$g-configure.log" 2>&1 ||
    { cat "$work/$g-configure.log"; fail "$generator: configure"; continue; }

  if ! build "$g-first"; then log "$g-first"; fail "$generator: the first build failed"; continue; fi
  grep -q '^#define LOKRA_BUS_HZ  *40000000UL' "$header" || fail "$generator: the header is not the 40 MHz one"
  # Each argument reaches its option: the preference, both VCO bounds, the
  # prefix (high-vco alone would take POSTDIV 3 and a 120 MHz VCO).
  alt=$bin/lokracalc/firmware/board/alt_clock.h
  for line in ' \* Choice: *high-vco,' ' \* Constraints: VCO 50 to 100 MHz' '#define ALT_POSTDIV *0x02U'; do
    grep -q "^$line" "$alt" || fail "$generator: board/alt_clock.h has no line '$line'"
  done
  [ "$("$bin/firmware")" = "bus 40000000 Hz, SYNR 0x44, board SYNR 0x44, alternative POSTDIV 0x02, boot SYNR 0xC2" ] ||
    fail "$generator: the firmware prints '$("$bin/firmware")'"

  stamp=$(stat -c %y "$header")
  build "$g-second" || { log "$g-second"; fail "$generator: the second build failed"; }
  [ -z "$(work_lines "$g-second")" ] || fail "$generator: the second build did work: $(work_lines "$g-second")"
  if [ "$generator" = Ninja ]; then
    grep -q 'ninja: no work to do' "$work/$g-second.log" || fail "ninja did not say 'no work to do': $(log "$g-second")"
  fi
  [ "$(stat -c %y "$header")" = "$stamp" ] ||
    fail "$generator: the second build touched the header"

  # A new program (here: the same one, newer) makes the header again, but
  # the same bytes leave it untouched: nothing is compiled again, and the
  # build after does nothing. (Only where the program may be touched.)
  if [ -w "$cli" ]; then
    touch "$cli"
    build "$g-new-program" || { log "$g-new-program"; fail "$generator: the build after a new program failed"; }
    grep -q 'lokracalc-cli: lokracalc_clock.h' "$work/$g-new-program.log" ||
      fail "$generator: a new program did not make the header again: $(log "$g-new-program")"
    ! grep -q 'Building C' "$work/$g-new-program.log" || fail "$generator: the same header compiled main.c again"
    [ "$(stat -c %y "$header")" = "$stamp" ] || fail "$generator: the same header was touched"
    build "$g-after-new" && [ -z "$(work_lines "$g-after-new")" ] ||
      fail "$generator: the build after the new program's did work: $(log "$g-after-new")"
  fi

  # The bus changed in the project's CMakeLists.txt, as a user edits it.
  set_bus 24
  build "$g-changed" || { log "$g-changed"; fail "$generator: the build after the change failed"; }
  grep -q '^#define LOKRA_BUS_HZ  *24000000UL' "$header" || fail "$generator: the header was not made again for 24 MHz"
  grep -q 'Building C object.*main\.c' "$work/$g-changed.log" || fail "$generator: main.c was not compiled again"
  [ "$("$bin/firmware")" = "bus 24000000 Hz, SYNR 0xC2, board SYNR 0x44, alternative POSTDIV 0x02, boot SYNR 0xC2" ] ||
    fail "$generator: after the change the firmware prints '$("$bin/firmware")'"

  # A bus no setting reaches: the build fails with the program's reason (what
  # it says on standard error, run by hand), and again on the next build;
  # the header stays the 24 MHz one.
  cp "$header" "$work/header-24"
  set_bus 200
  reason=$("$cli" find --family corvane --osc 16 --bus 200 --tolerance-ppm 0 --export c 2>&1 >/dev/null || true)
  [ -n "$reason" ] || fail "lokracalc-cli gives no reason for a 200 MHz bus"
  for attempt in unreachable unreachable-again; do
    if build "$g-$attempt"; then
      fail "$generator: the $attempt build passed"
    else
      grep -qF "$reason" "$work/$g-$attempt.log" ||
        fail "$generator: the $attempt build does not give the reason '$reason': $(log "$g-$attempt")"
    fi
  done
  cmp -s "$header" "$work/header-24" || fail "$generator: the failed build changed the header"
  set_bus 24
  build "$g-back" || { log "$g-back"; fail "$generator: the build with the bus set back failed"; }

  # A hand edit of board.h that breaks the PLL (REFDV without its divider:
  # a 160 MHz VCO): decode's report fails the build; set back, it builds.
  sed -i '6s/BOARD_REFDV 0x81U/BOARD_REFDV 0x80U/' "$src/board.h"
  if build "$g-broken"; then
    fail "$generator: the build with a broken REFDV in board.h passed"
  else
    grep -qE 'vco_window +.*fail' "$work/$g-broken.log" ||
      fail "$generator: no decode report of the VCO window: $(log "$g-broken")"
    grep -q 'board.h:6: BOARD_REFDV 0x80U' "$work/$g-broken.log" ||
      fail "$generator: the report does not say what it read where: $(log "$g-broken")"
  fi
  sed -i '6s/BOARD_REFDV 0x80U/BOARD_REFDV 0x81U/' "$src/board.h"
  build "$g-mended" || { log "$g-mended"; fail "$generator: the build with board.h set back failed"; }
done

# The check's reading of a #define, straight through its script. SYNR 0x44
# passes for a 16 MHz Corvane with REFDV 0x81 and POSTDIV 0; the same digits
# read in another base do not (0104 read as decimal is 0x68). A case's lines
# are separated by \n; what the compiler does not see (comments, #if 0, the
# #else of #if 1) must not count, and a pass says nothing else (no CMake
# warning: the macro SYNR has the name of one of the script's variables).
check() {   # check LINES...: runs the check on a file of these lines, then REFDV's and POSTDIV's
  printf '%b\n' "$@" '#define REFDV 0x81' '#define POSTDIV 0' >"$work/literal.h"
  cmake -DLOKRACALC_CLI="$cli" -DSOURCE="$work/literal.h" -DFAMILY=corvane -DOSC=16 -DSYNR=SYNR -DREFDV=REFDV \
    -DPOSTDIV=POSTDIV -DSTAMP="$work/literal.stamp" -P "$package_dir/LokraCalcCheckRegisters.cmake" >"$work/literal.log" 2>&1
}
while IFS='|' read -r line expected; do
  if check "$line"; then result=pass; else result=$(tr '\n' ' ' <"$work/literal.log"); fi
  case "$expected" in
    pass) [ "$result" = pass ] && [ ! -s "$work/literal.log" ] || fail "'$line': $result $(cat "$work/literal.log")" ;;
    *) [[ "$result" == *"$expected"* ]] || fail "'$line' gives '$result', not '$expected'" ;;
  esac
done <<'EOF'
#define SYNR 0x44U|pass
#  define SYNR (0X44ul) /* comment */|pass
#define SYNR 68 // comment|pass
#define SYNR 0104|pass
#define SYNR 0b1000100|pass
#define SYNR 0x44\r|pass
\xef\xbb\xbf#define SYNR 0x44|pass
#define SYNR 104|vco_window
#define SYNR ((uint8_t)0x44)|SYNR is '(uint8_t)0x44', not an integer literal
#define SYNR 0x44 + 0|not an integer literal
#define SYNR 0x44 /* one */ + 1 /* two */|+ 1', not an integer literal
#define SYNR_VALUE 0x44|no '#define SYNR <value>' found
#define SYNR 0x44 /* a comment\n   over two lines */|pass
/* the old value:\n#define SYNR 0x43\n*/\n#define SYNR 0x44|pass
// the old value, its line continued \\\n#define SYNR 0x43\n#define SYNR 0x44|pass
const char *s = "/*";\n#define SYNR 0x44|pass
#if 0\n#define SYNR 0x43\n#endif\n#define SYNR 0x44|pass
# if (0) /* off */\n#  if 1\n#define SYNR 0x43\n#  endif\n#else\n#define SYNR 0x44\n#endif|pass
#if 1\n#define SYNR 0x44\n#elif X\n#define SYNR 0x43\n#else\n#define SYNR 0x42\n#endif|pass
#if 0\n#define SYNR 0x44\n#endif|SYNR is defined only where the compiler skips it (line 2
#ifdef A\n#define SYNR 0x44\n#else\n#define SYNR 0x45\n#endif|SYNR is defined 2 times (lines 2, 4)
EOF

# Calls refused when CMake configures, with the function's reason rather than
# CMake's "already has a custom rule" or ninja's "multiple rules generate".
calls=$work/calls
mkdir -p "$calls"
printf 'int main(void) { return 0; }\n' >"$calls/main.c"
printf '#define S 0x44\n#define R 0x81\n#define P 0\n' >"$calls/board.h"
printf '%s\n' 'cmake_minimum_required(VERSION 3.21)' 'project(calls C)' 'find_package(LokraCalc 1.1 REQUIRED)' \
  'add_executable(firmware main.c)' 'include(calls.cmake)' >"$calls/CMakeLists.txt"
while IFS='|' read -r first second expected; do
  printf '%s\n' "$first" "$second" >"$calls/calls.cmake"
  if cmake -S "$calls" -B "$work/build-calls" "${prefix_args[@]}" >"$work/calls.log" 2>&1; then
    fail "configured: $first $second"
  else
    tr -s ' \n' ' ' <"$work/calls.log" | grep -qF "$expected" || fail "$first $second: $(cat "$work/calls.log")"
  fi
done <<'EOF'
lokracalc_clock_header(firmware FAMILY corvane OSC 16 BUS 40 OUTPUT ../clock.h)||OUTPUT '../clock.h' must name a file inside
lokracalc_clock_header(firmware FAMILY corvane OSC 16 BUS 40 OUTPUT board/)||OUTPUT 'board/' must name a file inside
lokracalc_clock_header(firmware FAMILY corvane OSC 16 BUS 40 OUTPUT board\\..\\..\\clock.h)||must name a file inside
lokracalc_clock_header(firmware FAMILY corvane OSC 16 BUS 40)|lokracalc_clock_header(firmware FAMILY corvane OSC 16 BUS 24 PREFIX B_ OUTPUT ./lokracalc_clock.h)|'firmware' has a header lokracalc_clock.h already
lokracalc_check_registers(firmware FAMILY corvane OSC 16 SOURCE board.h SYNR S REFDV R POSTDIV P)|lokracalc_check_registers(firmware FAMILY corvane OSC 16 SOURCE ./board.h SYNR S REFDV R POSTDIV P)|'firmware' has this check of board.h (the same macros) already
EOF

# The README's example as a project of its own: its lines from
# find_package to the blank line after them.
readme=$work/readme-example
cp -r "$fixture/readme" "$readme"
{
  printf 'cmake_minimum_required(VERSION 3.21)\nproject(firmware C)\n'
  sed -n '/^    find_package(LokraCalc/,/^$/ s/^    //p' "$top/README.md"
} >"$readme/CMakeLists.txt"
grep -q lokracalc_check_registers "$readme/CMakeLists.txt" || fail "no example of both functions in README.md"
# A cross toolchain file as embedded ones are: a bare-metal system, pointers
# of 2 bytes, packages searched only in the target's root (an empty one).
# The program runs on the build machine all the same.
mkdir -p "$work/target-root"
printf '%s\n' 'set(CMAKE_SYSTEM_NAME Generic)' 'set(CMAKE_C_COMPILER cc)' 'set(CMAKE_SIZEOF_VOID_P 2)' \
  'set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)' "set(CMAKE_FIND_ROOT_PATH \"$work/target-root\")" \
  'set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)' 'set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)' \
  'set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)' 'set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)' >"$work/toolchain.cmake"
src=$readme
for kind in native cross; do
  bin=$work/build-readme-$kind
  toolchain=()
  [ "$kind" = native ] || toolchain=(--toolchain "$work/toolchain.cmake")
  if ! { cmake -S "$src" -B "$bin" "${toolchain[@]}" "${prefix_args[@]}" >"$work/readme-configure.log" 2>&1 &&
         build readme-first; }; then
    cat "$work/readme-configure.log"; log readme-first; fail "the README's example does not build ($kind)"
  else
    [ "$("$bin/firmware")" = "bus 25000000 Hz, SYNR 0x58, board SYNR 0x58" ] ||
      fail "the README's example prints '$("$bin/firmware")' ($kind)"
    build readme-second && [ -z "$(work_lines readme-second)" ] ||
      fail "the README's example builds again ($kind): $(log readme-second)"
  fi
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "cmake package: header made, kept and made again, failures reported, with ${generators[*]}; literals read as C reads them; the README's example builds"
