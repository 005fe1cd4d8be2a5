# cmake -DCXX=... -DSOURCE=... -DCASE=N [-DEXPECT=regex] [-DFLAGS=a|b|c] -P compile_case.cmake
# Case 0 must compile. Any other case must fail with exactly one error, and
# that error must match EXPECT: a case that fails for another reason fails.
string(REPLACE "|" ";" flags "${FLAGS}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
          ${CXX} -std=c++20 -fsyntax-only ${flags} -DBRIXO_BARE_NUMBER=${CASE} ${SOURCE}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(CASE EQUAL 0)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the kinds themselves do not compile:\n${output}${errors}")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "case ${CASE}: the bare number compiled")
endif()
string(REGEX MATCHALL "error:[^\n]*" found "${errors}")
list(LENGTH found count)
if(NOT count EQUAL 1 OR NOT found MATCHES "${EXPECT}")
  message(FATAL_ERROR "case ${CASE} failed for another reason than /${EXPECT}/:\n${errors}")
endif()
message(STATUS "case ${CASE}: ${found}")
