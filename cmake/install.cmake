# Installs a built program under its name on the PATH. The build tree keeps the short name
# (bin/creator); installed, the program carries the project's prefix, as a short name like
# "viewer" belongs to another Debian package's program already.
function(vornakil_install_program target installed_name)
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR}
          RENAME ${installed_name})
  # install(PROGRAMS) never strips: strip as install(TARGETS) would for "cmake --install
  # --strip" and for cpack, and drop the sections Debian's own packages leave out.
  set(file "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${installed_name}")
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                              --remove-section=.note \"${file}\" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"strip ${file} failed\")
      endif()
    endif()")
endfunction()
