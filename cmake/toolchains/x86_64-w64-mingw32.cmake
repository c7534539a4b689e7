# 64-bit Windows with Debian's mingw-w64 (the posix flavour: std::thread and
# std::mutex need its threads):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake ...
#   -DLOKRA_CROSS_PREFIXES=DIRS  prefixes built for the target (GoogleTest)
#   -DLOKRA_WINEPREFIX=DIR       run the build's programs (the tests) under wine in this prefix
# scripts/cross windows and scripts/package windows pass them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LOKRA_CROSS_PREFIXES LOKRA_WINEPREFIX)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${LOKRA_CROSS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# CLI11's headers, without the rest of the host's /usr/include.
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/../cli11 CACHE PATH "")
# Static C++ runtime and threads: every .exe runs on its own, copied anywhere.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# A start that wine failed (the program made no start mark) is tried again;
# a program that started is the test's, whatever it did.
if(LOKRA_WINEPREFIX)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/run-wine ${LOKRA_WINEPREFIX} --start-tries 3)
endif()
