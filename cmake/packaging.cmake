# Installing and packaging: the .deb for Linux, the ZIP for Windows.
# Included by the top CMakeLists.txt.

# Packages: the binary stripped (the exe already is); the licence, the man
# page and the changelog as a distribution wants them.
if(NOT WIN32)
  set(CPACK_STRIP_FILES ON)
endif()

# Linux: bin/, the man page and the package's documents. Windows: the exe, a
# short README and the licence side by side, the texts with CR LF, the way a
# ZIP for Windows is unpacked and read.
include(GNUInstallDirs)
if(WIN32)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/README-windows.txt
               ${CMAKE_SOURCE_DIR}/LICENSE)
  foreach(text IN ITEMS "doc/README-windows.txt;README.txt" "LICENSE;LICENSE.txt")
    list(GET text 0 from)
    list(GET text 1 to)
    file(READ ${CMAKE_SOURCE_DIR}/${from} content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${CMAKE_BINARY_DIR}/${to} "${content}")
  endforeach()
  install(TARGETS mzinspect RUNTIME DESTINATION .)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
  set(docs ${CMAKE_BINARY_DIR}/doc)
  add_custom_command(OUTPUT ${docs}/mzinspect.1.gz ${docs}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${docs}
    COMMAND sh -c "gzip -9n -c '${CMAKE_SOURCE_DIR}/doc/mzinspect.1' > '${docs}/mzinspect.1.gz'"
    COMMAND sh -c "gzip -9n -c '${CMAKE_SOURCE_DIR}/doc/debian/changelog' > '${docs}/changelog.gz'"
    DEPENDS ${CMAKE_SOURCE_DIR}/doc/mzinspect.1 ${CMAKE_SOURCE_DIR}/doc/debian/changelog VERBATIM)
  add_custom_target(compressed_docs ALL DEPENDS ${docs}/mzinspect.1.gz ${docs}/changelog.gz)
  install(TARGETS mzinspect RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${docs}/mzinspect.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/doc/debian/copyright ${docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mzinspect)
  # The lintian override belongs to the .deb only, installed under /usr;
  # `cmake --install` into /usr/local leaves it out.
  install(CODE "if(CMAKE_INSTALL_PREFIX MATCHES \"(^|/)usr$\")
    file(INSTALL \"${CMAKE_SOURCE_DIR}/doc/debian/lintian-overrides\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/lintian/overrides\" RENAME mzinspect)
  endif()")
endif()

set(CPACK_PACKAGE_NAME mzinspect)
set(CPACK_PACKAGE_VENDOR "the mzinspect authors")
set(CPACK_PACKAGE_CONTACT "mzinspect authors <mzinspect@localhost>")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Console inspector for executable files: hex dump and DOS (MZ) header")
set(CPACK_PACKAGE_DESCRIPTION "mzinspect asks for the path of a file, prints its first 500 bytes as an
addressed hex dump in rows of sixteen bytes and, for an MZ (DOS)
executable, explains the DOS header: a table of its fifteen 16-bit fields
with Chinese captions, its regions in file order (relocation entries, the
PE-header pointer, the DOS stub) and a verdict on the PE signature. The
captions are GBK; a terminal gets them in its own character set.")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
