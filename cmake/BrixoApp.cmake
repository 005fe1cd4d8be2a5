# The desktop app: the library brixo_app (everything under app/ but the
# program mains), the program Brixo and the scene gallery, both in build/app/.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Network DBus LinguistTools)
find_package(PkgConfig REQUIRED)
# Login credentials live in the desktop's Secret Service.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# The capture reads the X server's window list.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

file(GLOB_RECURSE BRIXO_APP_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/app/*.cc ${PROJECT_SOURCE_DIR}/app/*.h ${PROJECT_SOURCE_DIR}/app/*.ui)
set(BRIXO_APP_MAINS
  ${PROJECT_SOURCE_DIR}/app/shell/main.cc
  ${PROJECT_SOURCE_DIR}/app/shell/brixo_gallery.cc)
list(REMOVE_ITEM BRIXO_APP_SOURCES ${BRIXO_APP_MAINS})

# The app sees the core only through cocoa/: checked at every build.
set(BRIXO_APP_INCLUDES_STAMP ${PROJECT_BINARY_DIR}/app_includes.stamp)
add_custom_command(
  OUTPUT ${BRIXO_APP_INCLUDES_STAMP}
  COMMAND ${CMAKE_COMMAND} "-DSOURCES=${BRIXO_APP_SOURCES};${BRIXO_APP_MAINS}"
          -DSTAMP=${BRIXO_APP_INCLUDES_STAMP} -P ${PROJECT_SOURCE_DIR}/cmake/CheckAppIncludes.cmake
  DEPENDS ${BRIXO_APP_SOURCES} ${BRIXO_APP_MAINS} ${PROJECT_SOURCE_DIR}/cmake/CheckAppIncludes.cmake
  COMMENT "Checking that the app includes only cocoa/ of the core"
  VERBATIM)
add_custom_target(brixo_app_includes DEPENDS ${BRIXO_APP_INCLUDES_STAMP})

add_library(brixo_app STATIC ${BRIXO_APP_SOURCES})
brixo_unity_target(brixo_app LIB)
add_dependencies(brixo_app brixo_app_includes)
# A text of a Designer file is its key (<string>S_LOGIN</string>), looked up by qtTrId.
set_target_properties(brixo_app PROPERTIES AUTOMOC ON AUTOUIC ON AUTOUIC_OPTIONS --idbased)
target_include_directories(brixo_app PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(brixo_app PUBLIC brixo_core Qt6::Widgets Qt6::Network Qt6::DBus)
target_link_libraries(brixo_app PRIVATE PkgConfig::LIBSECRET PkgConfig::XCB)
# The build number compared with the newest client the service offers.
set(BRIXO_BUNDLE_VERSION 1 CACHE STRING "Whole build number of the app")
set_source_files_properties(${PROJECT_SOURCE_DIR}/app/shell/BundleVersion.cc
  PROPERTIES COMPILE_DEFINITIONS BRIXO_BUNDLE_VERSION="${BRIXO_BUNDLE_VERSION}")
# GLib headers have members named like Qt's "signals" keyword.
set_source_files_properties(${PROJECT_SOURCE_DIR}/app/kit/SecretServiceCredentialStore.cc
  PROPERTIES COMPILE_DEFINITIONS QT_NO_KEYWORDS)

# The texts: one id-based English catalogue compiled into the resource :/i18n/.
set(BRIXO_APP_TS ${PROJECT_SOURCE_DIR}/app/resources/brixo_en.ts)
qt6_add_lrelease(brixo_app TS_FILES ${BRIXO_APP_TS} OPTIONS -idbased -silent
  QM_FILES_OUTPUT_VARIABLE BRIXO_APP_QM NO_GLOBAL_TARGET)
qt6_add_resources(brixo_app brixo_texts PREFIX /i18n BASE ${CMAKE_CURRENT_BINARY_DIR}
  FILES ${BRIXO_APP_QM})

# Images: BXKImage::named("x") reads :/images/x.png.
file(GLOB BRIXO_APP_IMAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/resources/images/*.png)
qt6_add_resources(brixo_app brixo_images PREFIX / BASE ${PROJECT_SOURCE_DIR}/app/resources
  FILES ${BRIXO_APP_IMAGES})

# The emoji picker's categories: :/EmojisList.json.
qt6_add_resources(brixo_app brixo_emojis PREFIX / BASE ${PROJECT_SOURCE_DIR}/app/resources
  FILES ${PROJECT_SOURCE_DIR}/app/resources/EmojisList.json)

# The Designer files of the scenes sit next to their controllers.
set_property(TARGET brixo_app PROPERTY AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/app)

add_executable(Brixo ${PROJECT_SOURCE_DIR}/app/shell/main.cc)
add_executable(brixo_gallery ${PROJECT_SOURCE_DIR}/app/shell/brixo_gallery.cc)
foreach(program Brixo brixo_gallery)
  target_link_libraries(${program} PRIVATE brixo_app)
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app)
endforeach()

# The program with its launcher entry; the entry's id is the one the unread
# badge names.
include(GNUInstallDirs)
install(TARGETS Brixo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/app/resources/brixo.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/app/resources/icons/brixo.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
