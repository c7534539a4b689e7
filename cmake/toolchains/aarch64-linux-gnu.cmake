# 64-bit ARM Linux (Debian arm64) with Debian's g++-aarch64-linux-gnu:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake -DLOKRA_SYSROOT=DIR ...
# (scripts/cross aarch64 passes everything; linux-cross.cmake has the options).
set(LOKRA_TRIPLET aarch64-linux-gnu)
set(LOKRA_DEB_ARCH arm64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
