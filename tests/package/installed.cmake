# Included by tests/install/check.cmake on the prefix it installed into:
# the man page, the bash completion, the AppStream metainfo, the licence and
# the changelog land where man, bash-completion, software centres and Debian
# look for them, and the metainfo carries the project's version.
file(GLOB man_page "${prefix}/share/man/man1/ladder.1*")
if(NOT man_page)
  message(FATAL_ERROR "not installed: share/man/man1/ladder.1")
endif()
foreach(file share/bash-completion/completions/ladder share/metainfo/${APPSTREAM_ID}.metainfo.xml
             share/doc/ladder/copyright)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(GLOB changelog "${prefix}/share/doc/ladder/changelog*")
if(NOT changelog)
  message(FATAL_ERROR "not installed: share/doc/ladder/changelog.gz")
endif()
file(READ "${prefix}/share/metainfo/${APPSTREAM_ID}.metainfo.xml" metainfo)
foreach(text "<id>${APPSTREAM_ID}</id>" "<launchable type=\"desktop-id\">ladder.desktop</launchable>"
             "<release version=\"${VERSION}\"" "<binary>ladder</binary>")
  string(FIND "${metainfo}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the metainfo lacks ${text}")
  endif()
endforeach()
file(READ "${prefix}/share/doc/ladder/copyright" licence)
string(FIND "${licence}" "Copyright (c) 2027 the ladder developers" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the installed licence lacks its copyright line")
endif()
# The launcher the metainfo names is installed beside it.
if(NOT EXISTS "${prefix}/share/applications/ladder.desktop")
  message(FATAL_ERROR "the metainfo's launchable ladder.desktop is not installed")
endif()
