# The program's libraries and their layering, bottom layer first. Each library
# links only the layers below it, so a dependency runs one way:
#
#   platform -> config, text -> pose, motion (geometry math) -> view settings
#   -> mecha -> motion objects -> motionfile -> app   (resources: beside, for app)
#
# Every source is listed by hand: a new .cpp joins the library it is added to
# here, and configuring fails while a library folder holds a .cpp that no
# library claims (checked at the end of this file). A header is its source's
# (or, without one, listed in HEADERS), and configuring fails on an include of
# a library that names a header of a layer above it or beside it
# (cmake/layercheck.cmake; the test IncludesStayInTheirLayers checks again).
# Included by the top-level CMakeLists.txt and by fuzz/CMakeLists.txt; the includer sets LADDER_HAVE_FLTK (ON builds the
# graphical backend into ladder_platform) and its compile options first.
include_guard(GLOBAL)

get_filename_component(LADDER_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# ladder_library(NAME SOURCES file... [HEADERS file...] [LINKS target...])
# A static library of the given sources (paths relative to the source tree's
# root) that publishes the root as its include directory and links LINKS
# publicly. A header belongs to the library of the source beside it of the
# same name (config/paths.h to the library of config/paths.cpp); HEADERS names
# the library's headers that have no such source. The libraries a library
# links, directly or through others, are the layers below it: its sources and
# headers include only headers of those and its own (cmake/layercheck.cmake).
function(ladder_library name)
  cmake_parse_arguments(PARSE_ARGV 1 LIBRARY "" "" "SOURCES;HEADERS;LINKS")
  if(LIBRARY_UNPARSED_ARGUMENTS OR NOT LIBRARY_SOURCES)
    message(FATAL_ERROR "ladder_library(${name}): expected SOURCES file... [HEADERS file...] [LINKS target...]")
  endif()
  set_property(GLOBAL APPEND PROPERTY LADDER_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY LADDER_SOURCES_${name} ${LIBRARY_SOURCES})
  set_property(GLOBAL PROPERTY LADDER_HEADERS_${name} ${LIBRARY_HEADERS})
  set_property(GLOBAL PROPERTY LADDER_LINKS_${name} ${LIBRARY_LINKS})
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
# The catalogs of the program's texts are read with Boost.Locale.
find_package(Boost 1.74 REQUIRED COMPONENTS locale)
# The preview draws its wireframes with Cairo (Debian package libcairo2-dev):
# anti-aliased lines, PNG and SVG.
find_package(PkgConfig REQUIRED)
pkg_check_modules(Cairo REQUIRED IMPORTED_TARGET cairo cairo-svg cairo-png)

ladder_library(ladder_platform
  SOURCES platform/backendchoice.cpp platform/commitgroup.cpp platform/console.cpp platform/consolebackend.cpp
          platform/filecopy.cpp platform/fileidentity.cpp platform/filefilter.cpp platform/filereaders.cpp platform/files.cpp
          platform/folderlistings.cpp platform/folderlock.cpp platform/format.cpp platform/guimetrics.cpp platform/hostcalls.cpp
          platform/hostpath.cpp
          platform/numberformat.cpp platform/previewwindow.cpp platform/regularfile.cpp platform/temporaryfiles.cpp platform/terminal.cpp
          platform/textwriter.cpp platform/urilist.cpp platform/writefaults.cpp
          platform/stopsignals.cpp platform/wholefile.cpp
          platform/process.cpp platform/profile.cpp platform/resource.cpp
          platform/sjis.cpp platform/translation.cpp platform/ui.cpp platform/uibackend.cpp platform/version.cpp
          platform/workerpool.cpp
  HEADERS platform/chooserrequest.h
  LINKS Threads::Threads Boost::locale)
# The program's texts in Japanese and English: po/*.po compiled with msgfmt
# (Debian package gettext), checked as they are compiled, and built into the
# program, which reads them with Boost.Locale's gettext catalogs.
find_program(LADDER_MSGFMT msgfmt)
if(NOT LADDER_MSGFMT)
  message(FATAL_ERROR "msgfmt (Debian package gettext) is needed to compile the program's catalogs")
endif()
set(ladder_catalog_folder ${CMAKE_BINARY_DIR}/generated/catalogs)
foreach(language ja en)
  add_custom_command(OUTPUT ${ladder_catalog_folder}/${language}.mo
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${ladder_catalog_folder}
                     COMMAND ${LADDER_MSGFMT} --check --output-file=${ladder_catalog_folder}/${language}.mo
                             ${LADDER_ROOT}/po/${language}.po
                     DEPENDS ${LADDER_ROOT}/po/${language}.po
                     COMMENT "Compiling the ${language} catalog" VERBATIM)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/generated/catalogs.inc
                   COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_BINARY_DIR}/generated/catalogs.inc
                           -DJAPANESE=${ladder_catalog_folder}/ja.mo -DENGLISH=${ladder_catalog_folder}/en.mo
                           -P ${LADDER_ROOT}/cmake/embedcatalogs.cmake
                   DEPENDS ${ladder_catalog_folder}/ja.mo ${ladder_catalog_folder}/en.mo
                           ${LADDER_ROOT}/cmake/embedcatalogs.cmake
                   COMMENT "Embedding the catalogs" VERBATIM)
target_sources(ladder_platform PRIVATE ${CMAKE_BINARY_DIR}/generated/catalogs.inc)
target_include_directories(ladder_platform PRIVATE ${CMAKE_BINARY_DIR}/generated)
# The graphical backend, only with FLTK 1.3, X11 and fontconfig.
set(LADDER_FLTK_SOURCES platform/fltkbackend.cpp platform/fltkdrop.cpp platform/fltkfiledialog.cpp platform/fltkpreview.cpp
                        platform/fltkwidgets.cpp platform/fltkx11.cpp)
# Their includes are checked whether they are built or not.
set_property(GLOBAL APPEND PROPERTY LADDER_SOURCES_ladder_platform ${LADDER_FLTK_SOURCES})
list(TRANSFORM LADDER_FLTK_SOURCES PREPEND ${LADDER_ROOT}/)
set_property(GLOBAL APPEND PROPERTY LADDER_DECLARED_SOURCES ${LADDER_FLTK_SOURCES})
if(LADDER_HAVE_FLTK)
  target_sources(ladder_platform PRIVATE ${LADDER_FLTK_SOURCES})
  target_include_directories(ladder_platform SYSTEM PUBLIC ${LADDER_FLTK_INCLUDE_DIR})
  target_link_libraries(ladder_platform PUBLIC ${LADDER_FLTK_IMAGES_LIBRARY} ${LADDER_FLTK_LIBRARY} X11::X11 Fontconfig::Fontconfig ${CMAKE_DL_LIBS})
  target_compile_definitions(ladder_platform PUBLIC LADDER_HAVE_FLTK)
endif()

ladder_library(ladder_resources
  SOURCES resources/resources.cpp
  LINKS ladder_platform)
# The program's icon is the desktop's, resources/desktop/ladder.svg, rendered
# here at the sizes window managers ask for and embedded as PNG files: the
# program then needs no SVG library at run time, and every window shows the
# same picture as the desktop entry.
find_program(LADDER_RSVG_CONVERT rsvg-convert)
if(NOT LADDER_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) is needed to render the program's icon")
endif()
set(LADDER_ICON_SIZES 16 32 48 64 128)
set(ladder_icon_folder ${CMAKE_BINARY_DIR}/generated/icons)
set(ladder_icon_pngs "")
foreach(size ${LADDER_ICON_SIZES})
  add_custom_command(OUTPUT ${ladder_icon_folder}/ladder-${size}.png
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${ladder_icon_folder}
                     COMMAND ${LADDER_RSVG_CONVERT} --width=${size} --height=${size} --format=png
                             --output=${ladder_icon_folder}/ladder-${size}.png ${LADDER_ROOT}/resources/desktop/ladder.svg
                     DEPENDS ${LADDER_ROOT}/resources/desktop/ladder.svg
                     COMMENT "Rendering the program icon at ${size} pixels" VERBATIM)
  list(APPEND ladder_icon_pngs ${ladder_icon_folder}/ladder-${size}.png)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/generated/applicationicon.inc
                   COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_BINARY_DIR}/generated/applicationicon.inc
                           "-DSIZES=${LADDER_ICON_SIZES}" -DPNG_PATTERN=${ladder_icon_folder}/ladder-@SIZE@.png
                           -P ${LADDER_ROOT}/cmake/embedicons.cmake
                   DEPENDS ${ladder_icon_pngs} ${LADDER_ROOT}/cmake/embedicons.cmake
                   COMMENT "Embedding the program icon" VERBATIM)
target_sources(ladder_resources PRIVATE ${CMAKE_BINARY_DIR}/generated/applicationicon.inc)
target_include_directories(ladder_resources PRIVATE ${CMAKE_BINARY_DIR}/generated)
# The version block's version and copyright come from the top-level project,
# which states them once; the fuzz build, a project of its own, reads them there.
if(NOT DEFINED ladder_VERSION)
  file(STRINGS ${LADDER_ROOT}/CMakeLists.txt ladder_project_lines REGEX "^project\\(ladder VERSION |^set\\(LADDER_COPYRIGHT ")
  string(REGEX MATCH "VERSION ([0-9.]+)" ladder_VERSION "${ladder_project_lines}")
  set(ladder_VERSION ${CMAKE_MATCH_1})
  string(REGEX MATCH "LADDER_COPYRIGHT \"([^\"]*)\"" LADDER_COPYRIGHT "${ladder_project_lines}")
  set(LADDER_COPYRIGHT ${CMAKE_MATCH_1})
endif()
target_compile_definitions(ladder_resources PRIVATE LADDER_VERSION="${ladder_VERSION}"
                           LADDER_COPYRIGHT="${LADDER_COPYRIGHT}")

ladder_library(ladder_config
  SOURCES config/attributes.cpp config/fields.cpp config/l1installation.cpp config/l2installation.cpp
          config/paths.cpp config/profilesection.cpp config/settings.cpp
  # The number rules of the settings, which the readers above take as well.
  HEADERS config/numbers.h
  LINKS ladder_platform)
# The installation leaves a marker in the data folder; the program looks for it
# from its own folder, the binary folder, to know it is the installed one.
include(GNUInstallDirs)
file(RELATIVE_PATH ladder_marker_from_program ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/ladder/installed)
set_property(SOURCE ${LADDER_ROOT}/config/l2installation.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS LADDER_INSTALL_MARKER="${ladder_marker_from_program}")

ladder_library(ladder_text
  SOURCES text/path.cpp text/tokenreader.cpp text/triple.cpp
  LINKS ladder_config ladder_platform)

ladder_library(ladder_pose
  # In mecha/ by subject, but the key-frame tracks of motion/ hold pose parameters.
  SOURCES mecha/parameter.cpp
  # In motion/ by subject, but a pose parameter is made of vectors.
  HEADERS motion/vec3d.h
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
  HEADERS mecha/modelstore.h mecha/ref.h mecha/token.h
  LINKS ladder_screeninfo ladder_motion ladder_pose ladder_text ladder_config ladder_platform)

ladder_library(ladder_motionobjects
  # In motion/ by subject, but every motion object carries a mecha, so it sits above mecha/.
  SOURCES motion/motion.cpp
  LINKS ladder_mecha ladder_motion ladder_pose ladder_platform)

ladder_library(ladder_motionfile
  SOURCES motionfile/frameblocks.cpp motionfile/framereader.cpp motionfile/motionwriter.cpp motionfile/rowformat.cpp
          motionfile/scene.cpp motionfile/printedformat.cpp
  HEADERS motionfile/bodyformats.h
  LINKS ladder_motionobjects ladder_mecha ladder_screeninfo ladder_motion ladder_text ladder_platform)

ladder_library(ladder_app
  SOURCES app/about.cpp app/appstate.cpp app/chooser.cpp app/fatalerror.cpp app/ladderapp.cpp
          app/mechaconversion.cpp app/memorypool.cpp app/motionconversion.cpp app/progress.cpp app/statusline.cpp
          app/startup.cpp
          app/batchconversion.cpp app/batchinputs.cpp app/batchreport.cpp app/batchterminal.cpp app/commandline.cpp app/commandlinehelp.cpp app/conversioncontext.cpp app/conversionprompts.cpp app/installations.cpp app/verify.cpp
          app/dryrun.cpp app/info.cpp app/l2lock.cpp app/manyfiles.cpp app/outputstatus.cpp
          app/preview.cpp app/previewimage.cpp app/previewprojection.cpp app/previewscene.cpp
  HEADERS app/conversionoutcome.h app/missingfiles.h
  LINKS ladder_motionfile ladder_mecha ladder_motion ladder_text ladder_config ladder_resources
        ladder_platform CLI11::CLI11 nlohmann_json::nlohmann_json PkgConfig::Cairo)

# The program's entry point: the source of the `ladder` executable, in no library.
set(LADDER_MAIN_SOURCE ${LADDER_ROOT}/app/main.cpp)

# The folders of the libraries above: every source there but the entry point,
# and every header, belongs to one library.
set(LADDER_LIBRARY_FOLDERS platform resources config text mecha motion motionfile app)

# Every .cpp of the library folders is declared above (the glob only checks).
function(ladder_check_declared)
  set(patterns "")
  foreach(folder ${LADDER_LIBRARY_FOLDERS})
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

# Every include stays in its layer (cmake/layercheck.cmake), checked once the
# including folder has declared its libraries too (the tests' and fuzz
# targets' support), over the declarations written for the test that checks
# the includes again as they are when it runs.
include(${CMAKE_CURRENT_LIST_DIR}/layercheck.cmake)
function(ladder_check_layers)
  set(declarations "")
  get_property(libraries GLOBAL PROPERTY LADDER_LIBRARIES)
  string(APPEND declarations "set(LADDER_LIBRARIES ${libraries})\n")
  foreach(library ${libraries})
    foreach(kind SOURCES HEADERS LINKS)
      get_property(values GLOBAL PROPERTY LADDER_${kind}_${library})
      string(APPEND declarations "set(LADDER_${kind}_${library} ${values})\n")
    endforeach()
  endforeach()
  file(RELATIVE_PATH main ${LADDER_ROOT} ${LADDER_MAIN_SOURCE})
  string(APPEND declarations "set(LADDER_LIBRARY_FOLDERS ${LADDER_LIBRARY_FOLDERS})\n"
                             "set(LADDER_ENTRY_SOURCES ${main})\n"
                             "set(LADDER_ENTRY_LIBRARY ladder_app)\n")
  file(WRITE ${CMAKE_BINARY_DIR}/ladder_layers.cmake "${declarations}")
  include(${CMAKE_BINARY_DIR}/ladder_layers.cmake)
  ladder_check_includes(${LADDER_ROOT})
endfunction()
cmake_language(DEFER CALL ladder_check_layers)
