# Debian's hardening flags for the Linux build, as `dpkg-buildflags` gives them with
# hardening=+all: CMake reads no CPPFLAGS, so fortify is set here. Fortify needs the
# optimiser: the Debug (sanitized) build goes without.
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_link_options(LINKER:-z,relro LINKER:-z,now)

# Every executable is position independent (PIE), through CMake's own property. The static
# libraries keep the compiler's code, which Debian's gcc makes position independent for
# executables already: the property would build them with -fPIC, whose calls between
# functions cannot be inlined, and the engine's search would take about 15 % longer.
include(CheckPIESupported)
check_pie_supported()
function(_tarnwick_pie_executables dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE ON)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _tarnwick_pie_executables(${subdir})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _tarnwick_pie_executables ${PROJECT_SOURCE_DIR})
