# Renders one manual page (-DPAGE=<file>) with every warning on, through groff and,
# when it is there, through man as a reader's man would; any warning fails. Also checks
# that the NAME section reads as a whatis entry.
find_program(GROFF groff)
if(NOT GROFF)
  message("groff not found (Debian package groff-base): manual page check skipped")
  return()
endif()

set(problems "")

execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  string(APPEND problems "groff (status ${status}):\n${warnings}\n")
endif()

find_program(MAN man)
if(MAN)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
                          ${MAN} --warnings -E UTF-8 -l ${PAGE}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    string(APPEND problems "man (status ${status}):\n${warnings}\n")
  endif()
  # A line may not end on an opening quote with a hyphen after it, at any common width:
  # a quoted text is broken inside its words only where they break.
  foreach(width RANGE 60 100 5)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=${width}
                            ${MAN} -E UTF-8 -l ${PAGE}
                    OUTPUT_VARIABLE text ERROR_QUIET)
    string(FIND "${text}" "“‐" at) # U+201C, then the hyphen man breaks words with
    if(NOT at EQUAL -1)
      string(APPEND problems "at ${width} columns a line breaks after an opening quote\n")
    endif()
  endforeach()
endif()

find_program(LEXGROG lexgrog)
if(LEXGROG)
  get_filename_component(name ${PAGE} NAME_WE)
  execute_process(COMMAND ${LEXGROG} ${PAGE} RESULT_VARIABLE status OUTPUT_VARIABLE entry)
  if(NOT status EQUAL 0 OR NOT entry MATCHES ": \"${name} - [^\"]+\"")
    string(APPEND problems "NAME section is not a whatis entry: ${entry}\n")
  endif()
endif()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${PAGE}:\n${problems}")
endif()
message(STATUS "${PAGE} renders without warnings")
