# What the Linux cross builds share (scripts/cross): included by the file of
# each target after it has set LOKRA_TRIPLET and CMAKE_SYSTEM_PROCESSOR.
#   -DLOKRA_SYSROOT=DIR          the target's libraries, unpacked from Debian's packages
#   -DLOKRA_CROSS_PREFIXES=DIRS  further prefixes built for the target (GoogleTest)
#   -DLOKRA_QEMU=qemu-arm        the emulator that runs the target's programs
# With LOKRA_QEMU set, the build's programs (tests, and the programs tests
# start) run under scripts/run-emulated with the sysroot's loader and libraries.
if(NOT LOKRA_SYSROOT)
  message(FATAL_ERROR "This toolchain file needs -DLOKRA_SYSROOT=<the target's sysroot> (scripts/cross makes one)")
endif()
# try_compile projects read this file again and need the same values.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LOKRA_SYSROOT LOKRA_CROSS_PREFIXES LOKRA_QEMU)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${LOKRA_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LOKRA_TRIPLET}-g++)
# The compiler brings its own C library and headers; the rest comes from the
# sysroot.
set(CMAKE_FIND_ROOT_PATH ${LOKRA_SYSROOT} ${LOKRA_CROSS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The libraries' own dependencies are found in the sysroot at link time.
set(lokra_rpath_link "-Wl,-rpath-link,${LOKRA_SYSROOT}/usr/lib/${LOKRA_TRIPLET} -Wl,-rpath-link,${LOKRA_SYSROOT}/lib/${LOKRA_TRIPLET}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${lokra_rpath_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${lokra_rpath_link}")
# Qt's host tools (moc, rcc, uic) are the build machine's.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

if(LOKRA_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/run-emulated ${LOKRA_QEMU} ${LOKRA_SYSROOT} ${LOKRA_TRIPLET})
endif()
