# Debian's hardening flags for the Linux build, as `dpkg-buildflags` gives them with
# hardening=+all: CMake reads no CPPFLAGS, so fortify is set here, and PIE comes from
# CMake's own check. Fortify needs the optimiser: the Debug (sanitized) build goes without.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_link_options(LINKER:-z,relro LINKER:-z,now)
