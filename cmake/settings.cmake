# Build settings that must never be scattered as literals in code, nor logged.
# Release builds override them on the command line (-DVDX_RES_KEY=...).
set(VDX_RES_KEY "VdxDevResKey" CACHE STRING "Resource key: exactly 12 ASCII characters")
set(VDX_XXTEA_DELTA "0x9E3779B9" CACHE STRING "Round constant of the resource cipher (32-bit)")
set(VDX_SCRIPT_PUBLIC_KEY
    "BgIAAAAkAABSU0ExAAQAAAEAAQCdtO+qSkzx/Yor1dFhrcI0g7RpwvacAH3UNV8WBeoBQx2DtEMVNLLxEgun8KoVTiDog5HI/rYMtH5mtUBFcluGXmTv01OwTRt3o0Ain185Ls6bhjeundqOIbSkqAZRHFQYYc1oSPU5S6TQaNwKC6MiOzIixoKS19nFKAJF70Muyw=="
    CACHE STRING "Script-signing RSA public key blob, Base64 (200 characters)")
set(VDX_SEED_CDN_BASE "https://seed-cdn.glint.invalid" CACHE STRING
    "Base address of the seed CDN (https, no trailing slash)")

string(LENGTH "${VDX_RES_KEY}" _vdx_key_len)
if(NOT _vdx_key_len EQUAL 12)
  message(FATAL_ERROR "VDX_RES_KEY must be exactly 12 ASCII characters")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/../settings/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
add_library(vdx_settings INTERFACE)
target_include_directories(vdx_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
