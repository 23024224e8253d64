# Fails where a file of the core includes anything but the core's own
# headers: the core sees the platform only through platform.h, and never a
# header in a platform's folder (nor the line editor's). Run by the build
# as cmake -DFOLDER=src -DFILES="a.cpp;b.h" -DSTAMP=file -P core_includes.cmake,
# before the core is compiled.
foreach(file IN LISTS FILES)
  file(STRINGS "${FOLDER}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(header MATCHES "/" OR NOT EXISTS "${FOLDER}/${header}")
      message(FATAL_ERROR "${FOLDER}/${file}: the core includes \"${header}\", which is not a core header")
    endif()
  endforeach()
endforeach()
file(TOUCH "${STAMP}")
