# Third-party libraries, all from Debian's packages (scripts/setup.sh installs them).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
find_package(nlohmann_json 3.10 REQUIRED)
# Debian's simdjson development package cannot be installed beside another
# architecture's copy: a cross build without it takes the header (the same for
# every architecture) with the target's run-time library (libsimdjson14).
find_package(simdjson CONFIG QUIET)
if(NOT simdjson_FOUND)
  find_path(VDX_SIMDJSON_INCLUDE simdjson.h)
  find_library(VDX_SIMDJSON_LIBRARY NAMES simdjson libsimdjson.so.14)
  if(NOT CMAKE_CROSSCOMPILING OR NOT VDX_SIMDJSON_INCLUDE OR NOT VDX_SIMDJSON_LIBRARY)
    message(FATAL_ERROR "simdjson not found: scripts/setup.sh installs it")
  endif()
  add_library(simdjson::simdjson SHARED IMPORTED)
  set_target_properties(simdjson::simdjson PROPERTIES
    IMPORTED_LOCATION ${VDX_SIMDJSON_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${VDX_SIMDJSON_INCLUDE}
    INTERFACE_COMPILE_DEFINITIONS SIMDJSON_THREADS_ENABLED=1)
endif()
find_package(ZLIB REQUIRED)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(pugixml REQUIRED CONFIG)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
find_package(Protobuf REQUIRED)
# Abseil: flat (open-addressing) hash maps for the large name tables.
find_package(absl REQUIRED CONFIG)
find_package(CLI11 REQUIRED)
find_package(Threads REQUIRED)
# Only a hint for android/: the bridge finds its JDK from javac and needs only jni.h,
# so a headless JDK (no AWT, which FindJNI asks for by default) is not an error.
find_package(JNI QUIET)
if(VDX_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VDX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
# cpp-httplib: the test binaries use it for loopback servers. Debian ships it as a
# compiled library whose flags (OpenSSL support) must match the header's use.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(httplib_headers INTERFACE)
target_link_libraries(httplib_headers INTERFACE PkgConfig::HTTPLIB Threads::Threads)
# The renderer: OpenGL ES 3.0 through EGL (Mesa), and SDL2 for the desktop window.
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# 2D collider shapes and their point tests; the immediate-mode GUI of debug panels.
find_package(box2d REQUIRED CONFIG)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
