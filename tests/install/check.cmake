# Installs the build into a fresh prefix and checks that the program, its icon
# and its desktop entry land where desktops look for them, with the marker by
# which the program knows it was installed, and that bin/ holds the program alone.
set(prefix "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/ladder share/applications/ladder.desktop share/icons/hicolor/scalable/apps/ladder.svg
             share/ladder/installed)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(GLOB programs RELATIVE "${prefix}/bin" "${prefix}/bin/*")
if(NOT programs STREQUAL "ladder")
  message(FATAL_ERROR "bin/ holds more than the program: ${programs}")
endif()
file(READ "${prefix}/share/applications/ladder.desktop" entry)
# The windows' class is Ladder (instance and class): the taskbar matches them by it.
foreach(line "Exec=ladder" "Icon=ladder" "Categories=Graphics;" "StartupWMClass=Ladder\n")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
# With the package's files (APPSTREAM_ID and VERSION given), those too.
if(DEFINED APPSTREAM_ID)
  include("${CMAKE_CURRENT_LIST_DIR}/../package/installed.cmake")
endif()
file(REMOVE_RECURSE "${prefix}")
message(STATUS "installation complete")
