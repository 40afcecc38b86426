# Fails when a Windows program would not load on Windows 7: it asks for a DLL beyond the
# system's own KERNEL32 and msvcrt (an api-ms-win-* set or the universal C runtime is newer),
# a KERNEL32 function not in the list below, or a subsystem version above Windows 7's 6.1.
# The list holds the KERNEL32 functions the programs call, each one Windows 7 has (most are
# as old as Windows 2000; GetTickCount64, GetCurrentConsoleFontEx,
# GetFileInformationByHandleEx and the slim reader/writer locks came with Vista): a
# new import is checked against Windows 7 before it joins the list. Run as
#   cmake -DOBJDUMP=objdump "-DPROGRAMS=creator.exe;viewer.exe" -P check_windows_imports.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed_dlls kernel32.dll msvcrt.dll)
set(windows7_kernel32
    AcquireSRWLockExclusive AddVectoredExceptionHandler Beep CloseHandle CreateEventA
    CreateEventW CreateFileA CreateFileW CreateSemaphoreA CreateThread DeleteCriticalSection
    DuplicateHandle EnterCriticalSection ExitProcess FileTimeToSystemTime
    FlushConsoleInputBuffer FlushFileBuffers FormatMessageA FreeLibrary GetConsoleMode
    GetConsoleOutputCP GetConsoleProcessList GetConsoleScreenBufferInfo
    GetCurrentConsoleFontEx GetCurrentProcess GetCurrentProcessId GetCurrentThread
    GetCurrentThreadId GetFileAttributesA GetFileAttributesW GetFileInformationByHandle
    GetFileInformationByHandleEx GetFileSizeEx GetFileType GetFullPathNameW
    GetHandleInformation GetLastError GetModuleFileNameA GetModuleHandleA GetModuleHandleW
    GetNumberOfConsoleInputEvents GetProcAddress GetProcessAffinityMask GetProcessTimes
    GetStartupInfoA GetStdHandle GetSystemTimeAdjustment GetSystemTimeAsFileTime
    GetThreadContext GetThreadPriority GetThreadTimes GetTickCount64
    InitializeCriticalSection IsDBCSLeadByteEx IsDebuggerPresent LeaveCriticalSection
    LoadLibraryA LoadLibraryW LockFileEx MultiByteToWideChar OpenProcess OutputDebugStringA
    PeekConsoleInputW QueryPerformanceCounter QueryPerformanceFrequency RaiseException
    ReadConsoleInputW ReadFile ReleaseSemaphore ReleaseSRWLockExclusive
    RemoveVectoredExceptionHandler ResetEvent ResumeThread SetConsoleCtrlHandler
    SetConsoleCursorPosition SetConsoleMode SetConsoleOutputCP SetConsoleScreenBufferSize
    SetConsoleTextAttribute SetEvent SetFilePointerEx SetLastError SetProcessAffinityMask
    SetStdHandle SetSystemTime SetThreadContext SetThreadPriority
    SetUnhandledExceptionFilter Sleep SuspendThread TlsAlloc TlsGetValue TlsSetValue
    TryEnterCriticalSection UnlockFileEx VirtualProtect VirtualQuery WaitForMultipleObjects
    WaitForSingleObject WideCharToMultiByte WriteConsoleOutputW WriteConsoleW WriteFile
    # x64's unwinding, which Windows 7's 64-bit KERNEL32 passes on to ntdll
    RtlCaptureContext RtlLookupFunctionEntry RtlUnwindEx RtlVirtualUnwind __C_specific_handler)
set(found)
foreach(program ${PROGRAMS})
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${program}")
  endif()
  get_filename_component(name ${program} NAME)
  if(dump MATCHES "MajorSubsystemVersion[ \t]+([0-9]+)\nMinorSubsystemVersion[ \t]+([0-9]+)")
    if(CMAKE_MATCH_1 GREATER 6 OR (CMAKE_MATCH_1 EQUAL 6 AND CMAKE_MATCH_2 GREATER 1))
      list(APPEND found "${name}: subsystem version ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
    endif()
  else()
    message(FATAL_ERROR "${program}: no subsystem version in its headers")
  endif()
  # objdump's import table: "DLL Name: X" and then one "vma hint name" line per function.
  string(REPLACE "\n" ";" lines "${dump}")
  set(dll "")
  foreach(line IN LISTS lines)
    if(line MATCHES "DLL Name: (.+)$")
      string(TOLOWER "${CMAKE_MATCH_1}" dll)
      if(NOT dll IN_LIST allowed_dlls)
        list(APPEND found "${name}: ${CMAKE_MATCH_1}")
      endif()
    elseif(dll STREQUAL "kernel32.dll" AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+  ([A-Za-z0-9_]+)$")
      if(NOT CMAKE_MATCH_1 IN_LIST windows7_kernel32)
        list(APPEND found "${name}: KERNEL32 ${CMAKE_MATCH_1}")
      endif()
    elseif(line STREQUAL "")
      set(dll "")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found ", " found)
  message(FATAL_ERROR "not on Windows 7: ${found}")
endif()
message(STATUS "loads on Windows 7: KERNEL32 and msvcrt only, every KERNEL32 function one "
               "Windows 7 has")
