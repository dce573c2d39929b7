# What an installation carries beside the program (the man page, the bash
# completion, the AppStream metainfo, the licence), the checks of those
# files, and the Debian package cpack builds from the installation.
# Included at the end of the top-level CMakeLists.txt.
include_guard(GLOBAL)

set(LADDER_APPSTREAM_ID org.ladder.ladder CACHE STRING "The AppStream component id (reverse DNS)")
set(LADDER_MAINTAINER "the ladder developers <ladder@example.org>" CACHE STRING
    "The package's maintainer, as Debian writes one: name <address>")
set(package_dir ${CMAKE_BINARY_DIR}/package)

# The date in the form a Debian changelog takes.
execute_process(COMMAND date -u -R -d ${LADDER_RELEASE_DATE} OUTPUT_VARIABLE LADDER_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE date_result)
if(NOT date_result EQUAL 0)
  set(LADDER_RELEASE_DATE_RFC2822 "Sat, 02 Jan 2027 00:00:00 +0000")
endif()

configure_file(${CMAKE_SOURCE_DIR}/resources/package/ladder.1.in ${package_dir}/ladder.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/package/changelog.in ${package_dir}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/desktop/ladder.metainfo.xml.in
               ${package_dir}/${LADDER_APPSTREAM_ID}.metainfo.xml @ONLY)

# Man pages and changelogs are installed compressed, as Debian keeps them
# (-n: no name or time stamp, so the same sources give the same bytes).
find_program(LADDER_GZIP gzip)
set(man_page ${package_dir}/ladder.1)
set(changelog ${package_dir}/changelog)
if(LADDER_GZIP)
  foreach(file ladder.1 changelog)
    add_custom_command(OUTPUT ${package_dir}/${file}.gz
                       COMMAND ${LADDER_GZIP} -9 -n -c ${package_dir}/${file} > ${package_dir}/${file}.gz
                       DEPENDS ${package_dir}/${file} VERBATIM)
  endforeach()
  add_custom_target(ladder_compressed_docs ALL DEPENDS ${package_dir}/ladder.1.gz ${package_dir}/changelog.gz)
  set(man_page ${package_dir}/ladder.1.gz)
  set(changelog ${package_dir}/changelog.gz)
endif()

# A stripped program also loses the compilers' notes, as Debian's packages do.
if(CMAKE_STRIP)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/ladder\")
endif()")
endif()
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/resources/package/ladder.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ladder)
install(FILES ${package_dir}/${LADDER_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The licence under the name Debian gives it, and the release's changelog.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(LADDER_TESTS)
  # Each check is skipped, with a message, where its tool is not installed.
  set(checks ${CMAKE_SOURCE_DIR}/tests/package)
  add_test(NAME ManPageRendersWithoutWarnings COMMAND bash ${checks}/manpage.sh ${package_dir}/ladder.1 ${PROJECT_VERSION})
  add_test(NAME DesktopEntryValidates
           COMMAND bash ${checks}/validate.sh desktop-file-validate ${CMAKE_SOURCE_DIR}/resources/desktop/ladder.desktop)
  add_test(NAME MetainfoValidates
           COMMAND bash ${checks}/validate.sh appstreamcli ${package_dir}/${LADDER_APPSTREAM_ID}.metainfo.xml)
  add_test(NAME CompletionOffersCommandsOptionsAndFiles
           COMMAND bash ${checks}/completion.sh ${CMAKE_SOURCE_DIR}/resources/package/ladder.bash-completion)
  add_test(NAME ManPageAndCompletionNameEveryOption
           COMMAND bash ${checks}/options.sh $<TARGET_FILE:ladder> ${package_dir}/ladder.1
                   ${CMAKE_SOURCE_DIR}/resources/package/ladder.bash-completion)
  # One installation into a fresh prefix: the program, its icon and desktop
  # entry, and the package's man page, completion, metainfo and licence.
  add_test(NAME InstallPutsEveryFileWhereItIsLookedFor
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DAPPSTREAM_ID=${LADDER_APPSTREAM_ID}
                   -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/tests/install/check.cmake)
  set_tests_properties(ManPageRendersWithoutWarnings DesktopEntryValidates MetainfoValidates
                       CompletionOffersCommandsOptionsAndFiles PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The Debian package: cpack -G DEB in the build folder (scripts/package.sh
# configures, builds and checks it). Its dependencies are the libraries the
# program links, as dpkg-shlibdeps finds them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ladder)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the ladder developers")
set(CPACK_PACKAGE_CONTACT ${LADDER_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of KIRO-L1 mecha designs and motions into KIRO-L2")
# The extended description; cpack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ladder copies the mecha designs of a KIRO-L1 installation into the
mecha folder of a KIRO-L2 installation, with their thumbnails, and
rebuilds KIRO-L1 motions as KIRO-L2 motions together with the mechas
they show. Its dialog runs on the desktop (FLTK) or on the terminal;
its command line converts, rehearses and checks whole installations.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the program links, as dpkg-shlibdeps
# finds them: FLTK, X11, fontconfig, Boost.Locale and Cairo (libcairo2).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The dialogs' texts are drawn in IPA P Gothic where it is installed; the
# desktop's file dialog is GTK 2's, loaded at run time where it is installed
# (FLTK's own chooser otherwise).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, libgtk2.0-0")
include(CPack)
