# The local test service: its interpreter and the test PKI, made by openssl at
# build time into the build tree. Included by tests/CMakeLists.txt.
find_program(BRIXO_TEST_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(BRIXO_TEST_PYTHON NAMES python3 REQUIRED)
find_program(BRIXO_OPENSSL NAMES openssl REQUIRED)

# The certificates name the test service domain of TestServiceConfig().
set(BRIXO_TEST_DOMAIN brixo.test)
set(BRIXO_TEST_PKI_DIR ${CMAKE_CURRENT_BINARY_DIR}/pki)
set(BRIXO_TEST_PKI_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/make_pki.cmake)
add_custom_command(
  OUTPUT ${BRIXO_TEST_PKI_DIR}/ca.pem ${BRIXO_TEST_PKI_DIR}/server.pem
         ${BRIXO_TEST_PKI_DIR}/other-server.pem ${BRIXO_TEST_PKI_DIR}/wrong-host.pem
         ${BRIXO_TEST_PKI_DIR}/expired.pem
  COMMAND ${CMAKE_COMMAND} -DOPENSSL=${BRIXO_OPENSSL} -DDIR=${BRIXO_TEST_PKI_DIR}
          -DDOMAIN=${BRIXO_TEST_DOMAIN} -P ${BRIXO_TEST_PKI_SCRIPT}
  DEPENDS ${BRIXO_TEST_PKI_SCRIPT}
  COMMENT "Making the test PKI"
  VERBATIM)
add_custom_target(brixo_test_pki DEPENDS ${BRIXO_TEST_PKI_DIR}/ca.pem)

set_property(SOURCE ${PROJECT_SOURCE_DIR}/tests/support/test_service.cc APPEND PROPERTY
  COMPILE_DEFINITIONS BRIXO_TEST_PYTHON="${BRIXO_TEST_PYTHON}"
  BRIXO_TEST_PKI_DIR="${BRIXO_TEST_PKI_DIR}")
add_dependencies(brixo_test_support_objects brixo_test_pki)
