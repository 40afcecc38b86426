# Fails when the core library's objects need any symbol from outside the core but the few a
# pure C++ library needs: memory, the C++ runtime's throws and unwinding, and the C library's
# byte and string functions. Anything else (getenv, fopen, clock_gettime, a system call) is
# the platform's business. Run as
#   cmake -DNM=nm -DLIBRARY=libvornakil_core.a -P check_pure_core.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed
    # the C library's byte and string functions, the stack protector's report and, where
    # the machine keeps it in memory rather than by the thread (arm64), its guard
    memchr memcmp memcpy memmove memset strlen __stack_chk_fail __stack_chk_guard
    # the C++ runtime: new and delete, the standard library's throws, unwinding
    _Znwm _Znam _ZdlPv _ZdlPvm _ZdaPv _ZdaPvm
    _ZSt17__throw_bad_allocv _ZSt20__throw_length_errorPKc _ZSt24__throw_out_of_range_fmtPKcz
    _ZSt28__throw_bad_array_new_lengthv
    _ZNSaIcEC1ERKS_ _ZNSaIcEC1Ev _ZNSaIcEC2ERKS_ _ZNSaIcED1Ev _ZNSaIcED2Ev
    __gxx_personality_v0 _Unwind_Resume
    # the same on a 32-bit machine (size_t is unsigned int) and ARM's unwinding
    _Znwj _Znaj _ZdlPvj _ZdaPvj __aeabi_unwind_cpp_pr0 __aeabi_unwind_cpp_pr1 __cxa_end_cleanup
    # the linker's own
    _GLOBAL_OFFSET_TABLE_)
execute_process(COMMAND ${NM} --undefined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
execute_process(COMMAND ${NM} --defined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE defined RESULT_VARIABLE defined_status)
if(NOT status EQUAL 0 OR NOT defined_status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" undefined "${undefined}")
string(REPLACE "\n" ";" defined "${defined}")
set(found)
foreach(symbol ${undefined})
  if(symbol IN_LIST defined)
    continue() # one of the core's objects calls another
  endif()
  # The sanitizers' instrumentation is the build's, not the code's.
  if(symbol MATCHES "^__(asan|ubsan|sanitizer)_")
    continue()
  endif()
  # glibc's fortified forms count as the function itself.
  string(REGEX REPLACE "^__(.*)_chk$" "\\1" plain "${symbol}")
  if(NOT plain IN_LIST allowed)
    list(APPEND found ${symbol})
  endif()
endforeach()
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "the core library needs what is not the core's: ${found}")
endif()
message(STATUS "the core library needs nothing from outside it but memory, the C++ runtime "
               "and the C library's byte functions")
