# Fails when the core library's objects reference any system I/O call. Run as
#   cmake -DNM=nm -DLIBRARY=libvornakil_core.a -P check_pure_core.cmake
cmake_minimum_required(VERSION 3.25)
set(forbidden read write open poll ioctl tcsetattr tcgetattr dlopen lseek fdatasync sigaction
    pread pwrite close fstat stat isatty)
execute_process(COMMAND ${NM} --undefined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" undefined "${undefined}")
set(found)
foreach(symbol ${undefined})
  # glibc's fortified and 64-bit forms count as the call itself.
  string(REGEX REPLACE "^__(.*)_chk$" "\\1" plain "${symbol}")
  string(REGEX REPLACE "64$" "" plain "${plain}")
  if(plain IN_LIST forbidden)
    list(APPEND found ${symbol})
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "the core library calls the system: ${found}")
endif()
message(STATUS "the core library makes no system call")
