# The program's libraries and their layering, bottom layer first. Each library
# links only the layers below it, so a dependency runs one way:
#
#   platform -> config, text -> pose, motion (geometry math) -> view settings
#   -> mecha -> motion objects -> motionfile -> app   (resources: beside, for app)
#
# Every source is listed by hand: a new .cpp joins the library it is added to
# here, and configuring fails while a library folder holds a .cpp that no
# library claims (checked at the end of this file). Included by the top-level CMakeLists.txt and by
# fuzz/CMakeLists.txt; the includer sets LADDER_HAVE_FLTK (ON builds the
# graphical backend into ladder_platform) and its compile options first.
include_guard(GLOBAL)

get_filename_component(LADDER_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# ladder_library(NAME SOURCES file... [LINKS target...])
# A static library of the given sources (paths relative to the source tree's
# root) that publishes the root as its include directory and links LINKS
# publicly.
function(ladder_library name)
  cmake_parse_arguments(PARSE_ARGV 1 LIBRARY "" "" "SOURCES;LINKS")
  if(LIBRARY_UNPARSED_ARGUMENTS OR NOT LIBRARY_SOURCES)
    message(FATAL_ERROR "ladder_library(${name}): expected SOURCES file... [LINKS target...]")
  endif()
  list(TRANSFORM LIBRARY_SOURCES PREPEND ${LADDER_ROOT}/)
  set_property(GLOBAL APPEND PROPERTY LADDER_DECLARED_SOURCES ${LIBRARY_SOURCES})
  add_library(${name} STATIC ${LIBRARY_SOURCES})
  target_include_directories(${name} PUBLIC ${LADDER_ROOT})
  target_link_libraries(${name} PUBLIC ${LIBRARY_LINKS})
endfunction()

find_package(Threads REQUIRED)
# The command line parses its arguments with CLI11 and writes its report with
# nlohmann/json (both header-only).
find_package(CLI11 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

ladder_library(ladder_platform
  SOURCES platform/backendchoice.cpp platform/console.cpp platform/consolebackend.cpp
          platform/filefilter.cpp platform/files.cpp platform/format.cpp platform/guimetrics.cpp
          platform/hostcalls.cpp platform/numberformat.cpp platform/terminal.cpp
          platform/process.cpp platform/profile.cpp platform/resource.cpp platform/scriptbackend.cpp
          platform/sjis.cpp platform/ui.cpp platform/uibackend.cpp platform/version.cpp platform/workerpool.cpp
  LINKS Threads::Threads)
# The graphical backend, only with FLTK 1.3, X11 and fontconfig.
set(LADDER_FLTK_SOURCES platform/fltkbackend.cpp platform/fltkwidgets.cpp platform/fltkx11.cpp)
list(TRANSFORM LADDER_FLTK_SOURCES PREPEND ${LADDER_ROOT}/)
set_property(GLOBAL APPEND PROPERTY LADDER_DECLARED_SOURCES ${LADDER_FLTK_SOURCES})
if(LADDER_HAVE_FLTK)
  target_sources(ladder_platform PRIVATE ${LADDER_FLTK_SOURCES})
  target_include_directories(ladder_platform SYSTEM PUBLIC ${LADDER_FLTK_INCLUDE_DIR})
  target_link_libraries(ladder_platform PUBLIC ${LADDER_FLTK_LIBRARY} X11::X11 Fontconfig::Fontconfig)
  target_compile_definitions(ladder_platform PUBLIC LADDER_HAVE_FLTK)
endif()

ladder_library(ladder_resources
  SOURCES resources/resources.cpp
  LINKS ladder_platform)

ladder_library(ladder_config
  SOURCES config/attributes.cpp config/fields.cpp config/l1installation.cpp config/l2installation.cpp
          config/paths.cpp config/profilesection.cpp config/settings.cpp
  LINKS ladder_platform)
# The installation leaves a marker in the data folder; the program looks for it
# from its own folder, the binary folder, to know it is the installed one.
include(GNUInstallDirs)
file(RELATIVE_PATH ladder_marker_from_program ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/ladder/installed)
set_property(SOURCE ${LADDER_ROOT}/config/l2installation.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS LADDER_INSTALL_MARKER="${ladder_marker_from_program}")

ladder_library(ladder_text
  SOURCES text/numbers.cpp text/path.cpp text/tokenreader.cpp
  LINKS ladder_config ladder_platform)

ladder_library(ladder_pose
  # In mecha/ by subject, but the key-frame tracks of motion/ hold pose parameters.
  SOURCES mecha/parameter.cpp
  LINKS ladder_text ladder_platform)

ladder_library(ladder_motion
  SOURCES motion/bezier.cpp motion/keyparameter.cpp motion/keyvector.cpp motion/motiondata.cpp motion/motionsampler.cpp
          motion/transform.cpp
  LINKS ladder_pose ladder_platform)

ladder_library(ladder_screeninfo
  # In motionfile/ by subject, but mecha design headers carry view settings as frame files do.
  SOURCES motionfile/screeninfo.cpp
  LINKS ladder_motion ladder_text ladder_platform)

ladder_library(ladder_mecha
  SOURCES mecha/designreader.cpp mecha/mechanic.cpp mecha/modelmemory.cpp mecha/object.cpp mecha/parts.cpp
          mecha/suffile.cpp
  LINKS ladder_screeninfo ladder_motion ladder_pose ladder_text ladder_config ladder_platform)

ladder_library(ladder_motionobjects
  # In motion/ by subject, but every motion object carries a mecha, so it sits above mecha/.
  SOURCES motion/motion.cpp
  LINKS ladder_mecha ladder_motion ladder_pose ladder_platform)

ladder_library(ladder_motionfile
  SOURCES motionfile/frameblocks.cpp motionfile/framereader.cpp motionfile/motionwriter.cpp motionfile/rowformat.cpp
          motionfile/scene.cpp
  LINKS ladder_motionobjects ladder_mecha ladder_screeninfo ladder_motion ladder_text ladder_platform)

ladder_library(ladder_app
  SOURCES app/about.cpp app/appstate.cpp app/chooser.cpp app/fatalerror.cpp app/ladderapp.cpp
          app/mechaconversion.cpp app/memorypool.cpp app/motionconversion.cpp app/progress.cpp
          app/startup.cpp
          app/batchconversion.cpp app/commandline.cpp app/conversionprompts.cpp app/verify.cpp
  LINKS ladder_motionfile ladder_mecha ladder_motion ladder_text ladder_config ladder_resources
        ladder_platform CLI11::CLI11 nlohmann_json::nlohmann_json)

# The program's entry point: the source of the `ladder` executable, in no library.
set(LADDER_MAIN_SOURCE ${LADDER_ROOT}/app/main.cpp)

# Every .cpp of the library folders is declared above (the glob only checks).
function(ladder_check_declared)
  set(patterns "")
  foreach(folder platform resources config text mecha motion motionfile app)
    list(APPEND patterns ${LADDER_ROOT}/${folder}/*.cpp)
  endforeach()
  file(GLOB present CONFIGURE_DEPENDS ${patterns})
  get_property(declared GLOBAL PROPERTY LADDER_DECLARED_SOURCES)
  list(REMOVE_ITEM present ${declared} ${LADDER_MAIN_SOURCE})
  if(present)
    set(undeclared "")
    foreach(source ${present})
      file(RELATIVE_PATH source ${LADDER_ROOT} ${source})
      string(APPEND undeclared " ${source}")
    endforeach()
    message(FATAL_ERROR "Sources in no library:${undeclared}. Add each to its library in cmake/layers.cmake.")
  endif()
endfunction()
ladder_check_declared()
