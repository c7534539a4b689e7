# 32-bit ARM Linux with hardware floating point (Debian armhf: ARMv7-A,
# VFPv3-D16, Thumb-2) with Debian's g++-arm-linux-gnueabihf, whose defaults
# are that target's:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake -DLOKRA_SYSROOT=DIR ...
# (scripts/cross armhf passes everything; linux-cross.cmake has the options).
# GCC has no __int128 here, so the engine's 128-bit products and quotients
# take the plain 64-bit path, and long double is a plain double.
set(LOKRA_TRIPLET arm-linux-gnueabihf)
set(LOKRA_DEB_ARCH armhf)
# Without type-based alias analysis: with it, GCC 12's -O2 code for one window
# test (PlatformTest::guardShowsWhatAHandlerThrows) reads back a box list that
# is not the one recorded, under qemu-arm; at -O1, with this flag, or with any
# statement added, it passes, and no alias warning points at a cause. The
# package is built the same way as what is tested.
set(CMAKE_C_FLAGS_INIT -fno-strict-aliasing)
# No notes on the argument passing GCC 7.1 changed: everything here is built by one compiler.
set(CMAKE_CXX_FLAGS_INIT "-fno-strict-aliasing -Wno-psabi")
set(CMAKE_SYSTEM_PROCESSOR armv7l)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
