# What a keeper on Windows downloads: vornakil-tools-<version>-windows-x64.zip (preset
# windows) or -windows-x86.zip (preset windows-x86, 32-bit Windows), both programs with the
# README and the licence, made by every build of either preset.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(windows_architecture x86)
else()
  set(windows_architecture x64)
endif()
set(windows_zip_name vornakil-tools-${PROJECT_VERSION}-windows-${windows_architecture})
set(windows_zip ${CMAKE_BINARY_DIR}/${windows_zip_name}.zip)
set(windows_zip_dir ${CMAKE_BINARY_DIR}/zip/${windows_zip_name})
add_custom_command(
    OUTPUT ${windows_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${windows_zip_dir} ${windows_zip}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_zip_dir}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:creator> $<TARGET_FILE:viewer>
            ${windows_zip_dir}
    COMMAND ${CMAKE_STRIP} ${windows_zip_dir}/$<TARGET_FILE_NAME:creator>
            ${windows_zip_dir}/$<TARGET_FILE_NAME:viewer>
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${windows_zip_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${windows_zip_dir}
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
            ${CMAKE_COMMAND} -E tar cf ${windows_zip} --format=zip ${windows_zip_name}
    DEPENDS creator viewer ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${windows_zip})
