# A bare number where a kind is meant does not compile. Each case of the
# sources below is compiled alone and must be refused for that very
# conversion; without a case, each source must compile.
# Cases: "source|number|name|the error expected".
set(BRIXO_KIND_CASES
  "bare_numbers|1|presence_set|cannot convert 'int' to 'BXCStatusType'"
  "bare_numbers|2|presence_compare|operand types are 'brixo::User::Status' and 'int'"
  "bare_numbers|3|connection_state|operand types are 'BXCConnectionState' {aka [^}]+} and 'int'"
  "bare_numbers|4|file_kind_compare|operand types are 'BXCEntityType' {aka [^}]+} and 'int'"
  "bare_numbers|5|file_kind_set|cannot convert 'int' to 'BXCEntityType'"
  "bare_numbers|6|conversation_kind_compare|operand types are 'const brixo::ChannelType' and 'int'"
  "bare_numbers|7|channel_visibility_compare|operand types are 'brixo::Channel::Type' and 'int'"
  "bare_numbers|8|conversation_kind_init|cannot convert 'int' to 'const BXCChannelType'"
  "bare_numbers|9|content_kind_compare|operand types are 'BXCMessageContentType' {aka [^}]+} and 'int'"
  "bare_numbers|10|content_kind_set|cannot convert 'int' to 'BXCMessageContentType'"
  "bare_numbers|11|row_status_init|cannot convert 'int' to 'const BXCChatRowStatus'"
  "bare_numbers|12|row_kind_compare|operand types are 'BXCMessageRowKind' {aka [^}]+} and 'int'")
set(BRIXO_KIND_SOURCES bare_numbers)
set(bare_numbers_FLAGS "-I${PROJECT_SOURCE_DIR}")
if(BRIXO_BUILD_APP)
  list(APPEND BRIXO_KIND_CASES
    "kit_bare_numbers|1|kit_presence_set|cannot convert 'int' to 'BXCStatusType'"
    "kit_bare_numbers|2|kit_presence_compare|operand types are 'BXCStatusType' {aka [^}]+} and 'int'"
    "kit_bare_numbers|3|kit_row_status_set|cannot convert 'int' to 'BXCChatRowStatus'")
  list(APPEND BRIXO_KIND_SOURCES kit_bare_numbers)
  set(kit_bare_numbers_FLAGS
      "-I${PROJECT_SOURCE_DIR}|-fPIC|-I$<JOIN:$<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>,|-I>")
endif()

function(brixo_add_kind_case source number name expect)
  add_test(NAME kinds_${name}
    COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER}
            -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/kinds/${source}.cc -DCASE=${number}
            "-DEXPECT=${expect}" "-DFLAGS=${${source}_FLAGS}"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/kinds/compile_case.cmake)
  set_tests_properties(kinds_${name} PROPERTIES LABELS kinds)
endfunction()

foreach(source ${BRIXO_KIND_SOURCES})
  brixo_add_kind_case(${source} 0 ${source}_take_their_kinds "")
endforeach()
foreach(case ${BRIXO_KIND_CASES})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 source)
  list(GET fields 1 number)
  list(GET fields 2 name)
  list(GET fields 3 expect)
  brixo_add_kind_case(${source} ${number} ${name} "${expect}")
endforeach()
