# The layers hold at build time: a source that includes a header its layer may
# not see fails the build with its file named.
#
# brixo_include_rule(NAME name TARGETS target... SOURCES file...
#                    FORBIDDEN regex [ALLOWED regex] RULE text)
# Before the TARGETS build, every file of SOURCES is read: an #include "..."
# or <...> (or a Designer file's custom-widget <header>) whose header, as a
# path from the project's root ("../" read from the including file's folder),
# matches FORBIDDEN and not ALLOWED fails with "RULE:" and the files and
# headers at fault.
function(brixo_include_rule)
  cmake_parse_arguments(PARSE_ARGV 0 rule "" "NAME;FORBIDDEN;ALLOWED;RULE" "TARGETS;SOURCES")
  set(folder ${PROJECT_BINARY_DIR}/include_rules)
  # A list file, not the command line: the app's sources alone fill tens of KB.
  list(JOIN rule_SOURCES "\n" sources)
  file(CONFIGURE OUTPUT ${folder}/${rule_NAME}.sources CONTENT "${sources}\n" @ONLY)
  set(stamp ${folder}/${rule_NAME}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCES_FILE=${folder}/${rule_NAME}.sources
            -DFORBIDDEN=${rule_FORBIDDEN} -DALLOWED=${rule_ALLOWED} -DRULE=${rule_RULE}
            -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${rule_SOURCES} ${folder}/${rule_NAME}.sources
            ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking that ${rule_RULE}"
    VERBATIM)
  add_custom_target(${rule_NAME} DEPENDS ${stamp})
  foreach(target ${rule_TARGETS})
    add_dependencies(${target} ${rule_NAME})
  endforeach()
endfunction()
