# The library BrixoCore (brixo_core, no Qt): the object libraries
# brixo_core_impl (core/) and brixo_cocoa (cocoa/, the object API on top).
# core/ includes nothing of cocoa/ or app/, cocoa/ nothing of app/.
file(GLOB_RECURSE BRIXO_CORE_IMPL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/core/*.cc)
file(GLOB_RECURSE BRIXO_COCOA_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cocoa/*.cc)
add_library(brixo_core_impl OBJECT ${BRIXO_CORE_IMPL_SOURCES})
add_library(brixo_cocoa OBJECT ${BRIXO_COCOA_SOURCES})

if(BRIXO_SHARED_CORE)
  add_library(brixo_core SHARED)
  # Private to the program: installed in a folder of its own, which only the
  # program's run path names.
  include(GNUInstallDirs)
  install(TARGETS brixo_core LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/brixo)
  set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}/brixo")
else()
  add_library(brixo_core STATIC)
endif()
# Linked directly, the object libraries' files make up brixo_core; its users
# get only their usage requirements.
target_link_libraries(brixo_core PUBLIC brixo_core_impl brixo_cocoa)

foreach(part brixo_core_impl brixo_cocoa)
  brixo_unity_target(${part} LIB)
  set_target_properties(${part} PROPERTIES POSITION_INDEPENDENT_CODE ${BRIXO_SHARED_CORE})
  target_include_directories(${part} PUBLIC ${PROJECT_SOURCE_DIR})
endforeach()
target_compile_definitions(brixo_core_impl PRIVATE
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

target_link_libraries(brixo_core_impl PUBLIC
  nlohmann_json::nlohmann_json
  OpenSSL::Crypto OpenSSL::SSL
  PkgConfig::GLOOX PkgConfig::CURL PkgConfig::SQLITE3 PkgConfig::TINYXML2
  PkgConfig::ZLIB PkgConfig::AMRNB PkgConfig::GSTREAMER
  Threads::Threads)
target_link_libraries(brixo_cocoa PUBLIC brixo_core_impl)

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
target_sources(brixo_cocoa PRIVATE ${BRIXO_EMOJI_TABLE})
target_include_directories(brixo_cocoa PRIVATE ${PROJECT_BINARY_DIR}/generated)

file(GLOB_RECURSE BRIXO_CORE_IMPL_FILES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/core/*.cc ${PROJECT_SOURCE_DIR}/core/*.h)
brixo_include_rule(NAME brixo_core_impl_includes TARGETS brixo_core_impl
  SOURCES ${BRIXO_CORE_IMPL_FILES} FORBIDDEN "^(cocoa|app|tests|bench|fuzz)/"
  RULE "core/ includes no cocoa/, app/, tests/, bench/ or fuzz/ header")
file(GLOB_RECURSE BRIXO_COCOA_FILES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/cocoa/*.cc ${PROJECT_SOURCE_DIR}/cocoa/*.h)
brixo_include_rule(NAME brixo_cocoa_includes TARGETS brixo_cocoa
  SOURCES ${BRIXO_COCOA_FILES} FORBIDDEN "^(app|tests|bench|fuzz)/"
  RULE "cocoa/ includes no app/, tests/, bench/ or fuzz/ header")
# The core's lowest folders stand below the session root and the models.
file(GLOB_RECURSE BRIXO_CORE_BASE_FILES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/core/sql/*.cc ${PROJECT_SOURCE_DIR}/core/sql/*.h
  ${PROJECT_SOURCE_DIR}/core/utils/*.cc ${PROJECT_SOURCE_DIR}/core/utils/*.h
  ${PROJECT_SOURCE_DIR}/core/network/*.cc ${PROJECT_SOURCE_DIR}/core/network/*.h)
brixo_include_rule(NAME brixo_core_base_includes TARGETS brixo_core_impl
  SOURCES ${BRIXO_CORE_BASE_FILES} FORBIDDEN "^(core|cocoa|app)/"
  ALLOWED "^core/(sql|utils|network)/"
  RULE "core/sql/, core/utils/ and core/network/ include only each other's headers")
