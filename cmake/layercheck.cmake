# The check that every library includes only headers of its own layer and of
# the layers below it, as cmake/layers.cmake declares them. Configuring runs
# it (ladder_check_layers at the end of the including folder); the test
# IncludesStayInTheirLayers runs it again over the sources as they are then:
#
#   cmake -DLADDER_ROOT=<source tree> -DLADDER_DECLARATIONS=<build>/ladder_layers.cmake
#         -P cmake/layercheck.cmake
#
# The declarations are the variables configuring writes to ladder_layers.cmake:
#   LADDER_LIBRARIES              every library declared with ladder_library
#   LADDER_SOURCES_<library>      its sources, relative to the root
#   LADDER_HEADERS_<library>      its headers without a source of their name
#   LADDER_LINKS_<library>        what it links (other targets are passed over)
#   LADDER_LIBRARY_FOLDERS        the folders every header of which needs a library
#   LADDER_ENTRY_SOURCES          sources of no library, checked with the library
#   LADDER_ENTRY_LIBRARY          ... that their program links
#
# A header belongs to the library in whose HEADERS it stands, or else to the
# library of the source beside it of the same name (mecha/parameter.h to the
# library of mecha/parameter.cpp). The libraries at or below a library are
# itself and those it links, directly or through other libraries. Each quoted
# #include in a library's sources and in its headers must name a header of a
# library at or below it; a name is looked up from the root, then from the
# including file's folder, and one found in neither (not this tree's) is
# passed over. Every header of a library folder must belong to a library, so
# that its own includes are checked too.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
endif()
include_guard(GLOBAL)

# Fails with one line per include that leaves its layer, and per header of a
# library folder that belongs to no library.
function(ladder_check_includes root)
  set(problems "")
  set(checked 0)

  # Who owns each header.
  foreach(library ${LADDER_LIBRARIES})
    foreach(header ${LADDER_HEADERS_${library}})
      if(NOT EXISTS "${root}/${header}")
        string(APPEND problems "\n  ${header}: in the HEADERS of ${library}, but no such file")
      elseif(DEFINED owner_${header})
        string(APPEND problems "\n  ${header}: in the HEADERS of both ${owner_${header}} and ${library}")
      endif()
      set(owner_${header} ${library})
    endforeach()
  endforeach()
  foreach(library ${LADDER_LIBRARIES})
    set(owned_${library} ${LADDER_HEADERS_${library}})
    foreach(source ${LADDER_SOURCES_${library}})
      string(REGEX REPLACE "\\.cpp$" ".h" header "${source}")
      if(header STREQUAL source OR NOT EXISTS "${root}/${header}")
        continue()
      endif()
      if(DEFINED owner_${header})
        string(APPEND problems "\n  ${header}: belongs to ${library} by ${source}, but stands in the HEADERS of "
                               "${owner_${header}}")
        continue()
      endif()
      set(owner_${header} ${library})
      list(APPEND owned_${library} ${header})
    endforeach()
  endforeach()
  foreach(folder ${LADDER_LIBRARY_FOLDERS})
    file(GLOB headers RELATIVE "${root}" "${root}/${folder}/*.h")
    foreach(header ${headers})
      if(NOT DEFINED owner_${header})
        string(APPEND problems "\n  ${header}: a header of no library (none has a source of its name or "
                               "lists it in HEADERS)")
      endif()
    endforeach()
  endforeach()

  # The libraries at or below each: itself and those it reaches through LINKS.
  foreach(library ${LADDER_LIBRARIES})
    set(reached ${library})
    set(pending ${library})
    while(pending)
      list(POP_FRONT pending current)
      foreach(linked ${LADDER_LINKS_${current}})
        if(linked IN_LIST LADDER_LIBRARIES AND NOT linked IN_LIST reached)
          list(APPEND reached ${linked})
          list(APPEND pending ${linked})
        endif()
      endforeach()
    endwhile()
    set(below_${library} ${reached})
  endforeach()

  foreach(library ${LADDER_LIBRARIES})
    set(files ${LADDER_SOURCES_${library}} ${owned_${library}})
    if(library STREQUAL LADDER_ENTRY_LIBRARY)
      list(APPEND files ${LADDER_ENTRY_SOURCES})
    endif()
    foreach(file ${files})
      if(NOT EXISTS "${root}/${file}")
        continue()  # a declared source that is missing fails the build itself
      endif()
      math(EXPR checked "${checked} + 1")
      get_filename_component(folder "${file}" DIRECTORY)
      file(STRINGS "${root}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
      foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
        if(EXISTS "${root}/${included}" AND NOT IS_DIRECTORY "${root}/${included}")
          set(header "${included}")
        elseif(EXISTS "${root}/${folder}/${included}" AND NOT IS_DIRECTORY "${root}/${folder}/${included}")
          get_filename_component(header "${root}/${folder}/${included}" ABSOLUTE)
          file(RELATIVE_PATH header "${root}" "${header}")
        else()
          continue()
        endif()
        if(NOT DEFINED owner_${header})
          string(APPEND problems "\n  ${file} (${library}) includes ${header}, a header of no library")
        elseif(NOT owner_${header} IN_LIST below_${library})
          string(APPEND problems "\n  ${file} (${library}) includes ${header} (${owner_${header}}), "
                                 "a layer ${library} does not link")
        endif()
      endforeach()
    endforeach()
  endforeach()

  if(problems)
    message(FATAL_ERROR "Includes across the layers of cmake/layers.cmake (a library includes headers of "
                        "itself and of the libraries it links; a header belongs to the library of its "
                        "source, or to the one that lists it in HEADERS):${problems}\n")
  endif()
  list(LENGTH LADDER_LIBRARIES libraries)
  set(LADDER_CHECKED_FILES ${checked} PARENT_SCOPE)
  set(LADDER_CHECKED_LIBRARIES ${libraries} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT LADDER_ROOT OR NOT LADDER_DECLARATIONS)
    message(FATAL_ERROR "usage: cmake -DLADDER_ROOT=<source tree> -DLADDER_DECLARATIONS=<file> -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  include("${LADDER_DECLARATIONS}")
  ladder_check_includes("${LADDER_ROOT}")
  message(STATUS "${LADDER_CHECKED_FILES} files of ${LADDER_CHECKED_LIBRARIES} libraries include within their layers")
endif()
