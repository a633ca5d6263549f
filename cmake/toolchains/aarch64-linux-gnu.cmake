# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu, against
# the arm64 copies of Debian's libraries (multiarch: headers in /usr/include,
# libraries in /usr/lib/aarch64-linux-gnu; `scripts/setup.sh --arm64` installs
# them). Programs built here run on this machine under qemu-aarch64 user
# emulation, which CMake uses for test discovery, ctest and build-time tools.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VDX_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${VDX_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VDX_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VDX_CROSS_TRIPLE})

# Libraries and packages: only the arm64 multiarch directory and the cross
# toolchain's own sysroot; never the host's /usr/lib/x86_64-linux-gnu (which
# CMake does not search for this architecture anyway). Programs (protoc, javac)
# are the host's.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)

# pkg-config must read the arm64 .pc files, not the host's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${VDX_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# The emulator. The loader and libc must come from one glibc build: the
# multiarch libc6:arm64 (loader /lib/ld-linux-aarch64.so.1) when installed,
# which the arm64 -dev packages pull in; otherwise the cross sysroot's.
if(NOT DEFINED VDX_ARM64_LD_PREFIX)
  if(EXISTS /lib/ld-linux-aarch64.so.1)
    set(VDX_ARM64_LD_PREFIX /)
  else()
    set(VDX_ARM64_LD_PREFIX /usr/${VDX_CROSS_TRIPLE})
  endif()
endif()
find_program(VDX_QEMU_AARCH64 qemu-aarch64)
if(VDX_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VDX_QEMU_AARCH64} -L ${VDX_ARM64_LD_PREFIX})
endif()
