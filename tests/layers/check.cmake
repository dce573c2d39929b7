# Runs the layer check (cmake/layercheck.cmake) over a small tree of three
# libraries and checks that it fails naming every include that leaves its layer
# and every header of no library, and nothing that stays in its layer.
set(fixture "${CMAKE_CURRENT_LIST_DIR}/fixture")
execute_process(COMMAND "${CMAKE_COMMAND}" -DLADDER_ROOT=${fixture} -DLADDER_DECLARATIONS=${fixture}/declarations.cmake
                        -P "${CMAKE_CURRENT_LIST_DIR}/../../cmake/layercheck.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with includes across its layers:\n${output}")
endif()
set(reported
    "low/low.cpp (low) includes middle/middle.h (middle), a layer low does not link"
    "low/shared.h (low) includes high/high.h (high), a layer low does not link"
    "middle/middle.cpp (middle) includes stray/stray.h, a header of no library"
    "middle/middle.cpp (middle) includes high/high.h (high), a layer middle does not link"
    "high/main.cpp (low) includes high/high.h (high), a layer low does not link"
    "middle/loose.h: a header of no library (none has a source of its name or lists it in HEADERS)")
# One problem to a line, indented by four spaces (which keeps it from being wrapped).
set(missing "")
foreach(line ${reported})
  string(FIND "${output}" "\n    ${line}\n" at)
  if(at EQUAL -1)
    string(APPEND missing "\n  ${line}")
  endif()
endforeach()
foreach(allowed "low/low.h (" "high/high.cpp (" "middle/middle.cpp (middle) includes low/" "nowhere" "includes <")
  string(FIND "${output}" "${allowed}" at)
  if(NOT at EQUAL -1)
    string(APPEND missing "\n  (reported though allowed) ${allowed}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the check's report lacks:${missing}\nIts output:\n${output}")
endif()
string(REGEX MATCHALL "\n    [^\n]+" problems "${output}")
list(LENGTH reported expected)
list(LENGTH problems found)
if(NOT found EQUAL expected)
  message(FATAL_ERROR "the check reported ${found} problems, not ${expected}:\n${output}")
endif()
message(STATUS "the check names each of the ${expected} includes and headers outside their layers")
