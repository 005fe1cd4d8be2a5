# Fails when a source of the app includes a header of the project outside
# app/ and cocoa/: the app reaches the core only through the object API.
#   cmake -DSOURCES="a.cc;b.h" -DSTAMP=file -P CheckAppIncludes.cmake
set(problems "")
foreach(source ${SOURCES})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(header MATCHES "^(core|tests|bench|fuzz)/")
      string(APPEND problems "\n  ${source}: ${header}")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "app/ includes only app/ and cocoa/ headers:${problems}")
endif()
file(TOUCH ${STAMP})
