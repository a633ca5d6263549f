# Build settings that must never be scattered as literals in code, nor logged.
# Release builds override them on the command line (-DVDX_RES_KEY=...).
set(VDX_RES_KEY "VdxDevResKey" CACHE STRING "Resource key: exactly 12 ASCII characters")
set(VDX_XXTEA_DELTA "0x9E3779B9" CACHE STRING "Round constant of the resource cipher (32-bit)")
set(VDX_SCRIPT_PUBLIC_KEY
    "BgIAAAAkAABSU0ExAAQAAAEAAQCdtO+qSkzx/Yor1dFhrcI0g7RpwvacAH3UNV8WBeoBQx2DtEMVNLLxEgun8KoVTiDog5HI/rYMtH5mtUBFcluGXmTv01OwTRt3o0Ain185Ls6bhjeundqOIbSkqAZRHFQYYc1oSPU5S6TQaNwKC6MiOzIixoKS19nFKAJF70Muyw=="
    CACHE STRING "Script-signing RSA public key blob, Base64 (200 characters)")
set(VDX_SEED_CDN_BASE "https://seed-cdn.glint.invalid" CACHE STRING
    "Base address of the seed CDN (https, no trailing slash)")

# Public key that hot-update packages must be signed with (Base64 of its DER
# SubjectPublicKeyInfo, Ed25519). "dev": the build makes a development key pair
# under <build>/package-signing/ once and uses its public half; empty: packages
# are not checked (the player says so in its log at start).
set(VDX_PACKAGE_PUBLIC_KEY "dev" CACHE STRING "Hot-update package signing public key, Base64 DER; dev or empty")

# The development values, for the release-build warning below.
set(_vdx_dev_res_key "VdxDevResKey")
set(_vdx_dev_delta "0x9E3779B9")

# Every value is checked here, so that a bad setting stops the configure step
# with its name instead of breaking the generated header or the program.
string(LENGTH "${VDX_RES_KEY}" _vdx_key_len)
if(NOT _vdx_key_len EQUAL 12 OR NOT VDX_RES_KEY MATCHES "^[ -~]+$")
  message(FATAL_ERROR "VDX_RES_KEY must be exactly 12 printable ASCII characters")
endif()

if(NOT VDX_XXTEA_DELTA MATCHES "^(0[xX][0-9A-Fa-f]+|[1-9][0-9]*)$")
  message(FATAL_ERROR "VDX_XXTEA_DELTA must be an integer literal (decimal or 0x hexadecimal, no suffix)")
endif()
string(LENGTH "${VDX_XXTEA_DELTA}" _vdx_delta_len)
if(_vdx_delta_len GREATER 12)
  message(FATAL_ERROR "VDX_XXTEA_DELTA does not fit 32 bits")
endif()
math(EXPR _vdx_delta_value "${VDX_XXTEA_DELTA}")
math(EXPR _vdx_delta_odd "${_vdx_delta_value} % 2")
if(_vdx_delta_value GREATER 4294967295 OR _vdx_delta_value LESS 1)
  message(FATAL_ERROR "VDX_XXTEA_DELTA does not fit 32 bits")
endif()
if(NOT _vdx_delta_odd EQUAL 1)
  message(FATAL_ERROR "VDX_XXTEA_DELTA must be odd")
endif()

if(NOT VDX_SEED_CDN_BASE MATCHES "^https://[A-Za-z0-9._~:/?#@!$&'()*+,;=%-]+$")
  message(FATAL_ERROR "VDX_SEED_CDN_BASE must be an https address without spaces, quotes or backslashes")
endif()
if(VDX_SEED_CDN_BASE MATCHES "/$")
  message(FATAL_ERROR "VDX_SEED_CDN_BASE must not end with a slash")
endif()

if(NOT VDX_SCRIPT_PUBLIC_KEY MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "VDX_SCRIPT_PUBLIC_KEY must be Base64 text")
endif()

if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
  if(VDX_RES_KEY STREQUAL _vdx_dev_res_key)
    message(WARNING "This release build uses the development resource key (set VDX_RES_KEY)")
  endif()
  math(EXPR _vdx_dev_delta_value "${_vdx_dev_delta}")
  if(_vdx_delta_value EQUAL _vdx_dev_delta_value)
    message(WARNING "This release build uses the development round constant (set VDX_XXTEA_DELTA)")
  endif()
endif()

set(VDX_PACKAGE_DEV_KEY_DIR ${CMAKE_BINARY_DIR}/package-signing)
if(VDX_PACKAGE_PUBLIC_KEY STREQUAL "dev")
  find_program(VDX_OPENSSL openssl REQUIRED)
  if(NOT EXISTS ${VDX_PACKAGE_DEV_KEY_DIR}/dev_private.pem)
    file(MAKE_DIRECTORY ${VDX_PACKAGE_DEV_KEY_DIR})
    execute_process(COMMAND ${VDX_OPENSSL} genpkey -algorithm ed25519 -out ${VDX_PACKAGE_DEV_KEY_DIR}/dev_private.pem
                    RESULT_VARIABLE _vdx_rc)
    if(NOT _vdx_rc EQUAL 0)
      message(FATAL_ERROR "openssl could not make the development package key")
    endif()
  endif()
  execute_process(COMMAND ${VDX_OPENSSL} pkey -in ${VDX_PACKAGE_DEV_KEY_DIR}/dev_private.pem -pubout -outform DER
                  COMMAND base64 -w0
                  OUTPUT_VARIABLE VDX_PACKAGE_PUBLIC_KEY_VALUE RESULT_VARIABLE _vdx_rc)
  if(NOT _vdx_rc EQUAL 0)
    message(FATAL_ERROR "openssl could not read the development package key")
  endif()
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
    message(WARNING "This release build uses the development package key (set VDX_PACKAGE_PUBLIC_KEY)")
  endif()
else()
  set(VDX_PACKAGE_PUBLIC_KEY_VALUE "${VDX_PACKAGE_PUBLIC_KEY}")
endif()
if(NOT VDX_PACKAGE_PUBLIC_KEY_VALUE STREQUAL "" AND NOT VDX_PACKAGE_PUBLIC_KEY_VALUE MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "VDX_PACKAGE_PUBLIC_KEY must be Base64 text, dev or empty")
endif()

# The key may hold any printable character: escaped for the C++ string literal.
string(REPLACE "\\" "\\\\" VDX_RES_KEY_LITERAL "${VDX_RES_KEY}")
string(REPLACE "\"" "\\\"" VDX_RES_KEY_LITERAL "${VDX_RES_KEY_LITERAL}")
string(REPLACE "?" "\\?" VDX_RES_KEY_LITERAL "${VDX_RES_KEY_LITERAL}")  # no trigraphs

configure_file(${CMAKE_CURRENT_LIST_DIR}/../settings/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
add_library(vdx_settings INTERFACE)
target_include_directories(vdx_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
