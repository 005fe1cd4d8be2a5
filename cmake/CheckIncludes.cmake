# Fails when a source includes a project header its layer may not see: an
# #include "..." or <...>, or a Designer file's <header> of a custom widget.
#   cmake -DSOURCES_FILE=list -DFORBIDDEN=regex [-DALLOWED=regex]
#         -DRULE=text -DSTAMP=file -P CheckIncludes.cmake
# An include is refused when the header it reaches, as a path from the
# project's root, matches FORBIDDEN and not ALLOWED.
set(root ${CMAKE_CURRENT_LIST_DIR}/..)
cmake_path(NORMAL_PATH root)
set(directive "^[ \t]*(#[ \t]*include[ \t]*[\"<]|<header>)")

# The header a written include reaches, from the project's root. A quoted one
# is looked for beside the including file first, as the compiler does, so
# "../../core/x.h" counts as core/x.h; otherwise it is read from the root.
function(reached_header source written quoted out)
  if(written MATCHES "^/")
    set(reached ${written})
  else()
    set(reached ${root}${written})
    if(quoted)
      cmake_path(GET source PARENT_PATH folder)
      if(EXISTS ${folder}/${written})
        set(reached ${folder}/${written})
      endif()
    endif()
  endif()
  cmake_path(NORMAL_PATH reached)
  cmake_path(IS_PREFIX root ${reached} NORMALIZE inside)
  if(inside)
    file(RELATIVE_PATH reached ${root} ${reached})
  endif()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

file(STRINGS ${SOURCES_FILE} sources)
set(problems "")
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "${directive}")
  foreach(line ${includes})
    string(REGEX MATCH "${directive}([^\"<>]*)" found "${line}")
    set(written ${CMAKE_MATCH_2})
    set(quoted FALSE)
    if(CMAKE_MATCH_1 MATCHES "\"")
      set(quoted TRUE)
    endif()
    reached_header(${source} "${written}" ${quoted} header)
    if(header MATCHES "${FORBIDDEN}" AND NOT (ALLOWED AND header MATCHES "${ALLOWED}"))
      file(RELATIVE_PATH shown ${root} ${source})
      if(header STREQUAL written)
        string(APPEND problems "\n  ${shown}: ${written}")
      else()
        string(APPEND problems "\n  ${shown}: ${written} (${header})")
      endif()
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "${RULE}:${problems}")
endif()
file(TOUCH ${STAMP})
