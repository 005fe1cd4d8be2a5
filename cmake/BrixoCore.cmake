# The core library: every source under core/ and cocoa/ (no Qt).
file(GLOB_RECURSE BRIXO_CORE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/core/*.cc
  ${PROJECT_SOURCE_DIR}/cocoa/*.cc)

if(BRIXO_SHARED_CORE)
  add_library(brixo_core SHARED ${BRIXO_CORE_SOURCES})
  # An installed program finds the library in the lib folder beside its own.
  include(GNUInstallDirs)
  install(TARGETS brixo_core LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
else()
  add_library(brixo_core STATIC ${BRIXO_CORE_SOURCES})
endif()
brixo_unity_target(brixo_core LIB)
target_include_directories(brixo_core PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(brixo_core PRIVATE
  BRIXO_DEFAULT_SERVICE_DOMAIN="${BRIXO_SERVICE_DOMAIN}"
  BRIXO_DEFAULT_BOX_HOST="${BRIXO_BOX_HOST}"
  BRIXO_DEFAULT_SUPPORT_EMAIL="${BRIXO_SUPPORT_EMAIL}"
  BRIXO_DEFAULT_OBJECT_STORAGE_URL="${BRIXO_OBJECT_STORAGE_URL}")
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLOOX REQUIRED IMPORTED_TARGET gloox)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0)

target_link_libraries(brixo_core PUBLIC
  nlohmann_json::nlohmann_json
  OpenSSL::Crypto OpenSSL::SSL
  PkgConfig::GLOOX PkgConfig::CURL PkgConfig::SQLITE3 PkgConfig::TINYXML2
  PkgConfig::ZLIB PkgConfig::AMRNB PkgConfig::GSTREAMER
  Threads::Threads)

# The emoji short-code table, generated from the packaged emoji list.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(BRIXO_EMOJI_JSON /usr/share/nodejs/node-emoji/lib/emoji.json
  CACHE FILEPATH "Emoji short-code list (lib/emoji.json of node-emoji)")
set(BRIXO_EMOJI_TABLE ${PROJECT_BINARY_DIR}/generated/cocoa/Utils/EmojiTable.inc)
add_custom_command(
  OUTPUT ${BRIXO_EMOJI_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/cocoa/Utils
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/gen_emoji_table
    ${BRIXO_EMOJI_JSON} ${BRIXO_EMOJI_TABLE}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/gen_emoji_table ${BRIXO_EMOJI_JSON}
  COMMENT "Generating the emoji table"
  VERBATIM)
target_sources(brixo_core PRIVATE ${BRIXO_EMOJI_TABLE})
target_include_directories(brixo_core PRIVATE ${PROJECT_BINARY_DIR}/generated)
