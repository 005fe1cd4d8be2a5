# Fails when a source includes a project header its layer may not see: a
# quoted #include, or a Designer file's <header> of a custom widget.
#   cmake -DSOURCES_FILE=list -DFORBIDDEN=regex [-DALLOWED=regex]
#         -DRULE=text -DSTAMP=file -P CheckIncludes.cmake
# An include is refused when it matches FORBIDDEN and not ALLOWED.
file(STRINGS ${SOURCES_FILE} sources)
set(problems "")
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*(#[ \t]*include[ \t]*\"|<header>)")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*(#[ \t]*include[ \t]*\"|<header>)([^\"<]*).*" "\\2" header
                         "${line}")
    if(header MATCHES "${FORBIDDEN}" AND NOT (ALLOWED AND header MATCHES "${ALLOWED}"))
      file(RELATIVE_PATH shown ${CMAKE_CURRENT_LIST_DIR}/.. ${source})
      string(APPEND problems "\n  ${shown}: ${header}")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "${RULE}:${problems}")
endif()
file(TOUCH ${STAMP})
