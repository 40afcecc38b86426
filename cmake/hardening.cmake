# Hardening as Debian builds its packages: the flags dpkg-buildflags gives with every
# hardening feature on (hardening=+all), less its optimisation and debug flags, which the
# build type sets. Without dpkg-buildflags (package dpkg-dev) the same flags as Debian 12's.
# Sanitizer builds go without: ASan checks what _FORTIFY_SOURCE would, and a Debug build
# has no optimisation for _FORTIFY_SOURCE to work with.
option(VORNAKIL_HARDEN "Build with Debian's hardening flags" ON)
if(NOT VORNAKIL_HARDEN OR VORNAKIL_SANITIZE)
  return()
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()

find_program(VORNAKIL_DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(VORNAKIL_DPKG_BUILDFLAGS)
if(VORNAKIL_DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${VORNAKIL_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O|g|ffile-prefix-map=|fdebug-prefix-map=)")
    set(hardening_${kind} ${flags})
  endforeach()
  set(source "dpkg-buildflags")
else()
  set(hardening_CPPFLAGS -Wdate-time -D_FORTIFY_SOURCE=2)
  set(hardening_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
  set(hardening_LDFLAGS -Wl,-z,relro -Wl,-z,now)
  set(source "Debian 12's, dpkg-buildflags not found")
endif()

foreach(flag IN LISTS hardening_CPPFLAGS)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
endforeach()
add_compile_options(${hardening_CXXFLAGS})
add_link_options(${hardening_LDFLAGS})
list(JOIN hardening_CPPFLAGS " " cppflags)
list(JOIN hardening_CXXFLAGS " " cxxflags)
list(JOIN hardening_LDFLAGS " " ldflags)
message(STATUS "Hardening (${source}): ${cppflags} ${cxxflags} ${ldflags}")
