# The desktop app, one library per layer:
#   brixo_kit             app/kit: the views, controllers and utilities of every screen;
#   brixo_screens         the screens (shell, sessions, chat, channels, files, capture);
#   brixo_gallery_scenes  app/gallery: the screens over canned data.
# The program Brixo links the kit and the screens, the developer tool
# brixo_gallery the gallery scenes too; both land in build/app/.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Network DBus LinguistTools)
find_package(PkgConfig REQUIRED)
# Login credentials live in the desktop's Secret Service.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# The capture reads the X server's window list; a paste asks the clipboard's
# owner whether it answers.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
# Names that mix scripts are found by ICU's spoof checker.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)

# moc reads every header a header includes, for the macros and metatypes it
# declares: through Qt's own headers that takes over a second a file, nearly
# all of a cold build's automoc time. moc knows Qt's macros itself, so it reads
# the project's headers alone; what it then leaves out of its output (an
# include, a fallback registration of a Qt argument type) our headers give, as
# they include the Qt types they name.
get_target_property(BRIXO_QT_MOC Qt6::moc LOCATION)
set(BRIXO_MOC ${PROJECT_BINARY_DIR}/moc_own_headers)
configure_file(${PROJECT_SOURCE_DIR}/cmake/moc_own_headers.in ${BRIXO_MOC} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

set(BRIXO_APP_DIR ${PROJECT_SOURCE_DIR}/app)
set(BRIXO_SCREEN_FOLDERS shell sessions chat channels files capture)
set(BRIXO_APP_MAINS ${BRIXO_APP_DIR}/shell/main.cc ${BRIXO_APP_DIR}/gallery/brixo_gallery.cc)

# brixo_app_files(variable folder...): the sources, headers and Designer files
# of the folders of app/, program mains left out.
function(brixo_app_files variable)
  set(patterns "")
  foreach(folder ${ARGN})
    list(APPEND patterns ${BRIXO_APP_DIR}/${folder}/*.cc ${BRIXO_APP_DIR}/${folder}/*.h
         ${BRIXO_APP_DIR}/${folder}/*.ui)
  endforeach()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${patterns})
  list(REMOVE_ITEM files ${BRIXO_APP_MAINS})
  set(${variable} ${files} PARENT_SCOPE)
endfunction()

brixo_app_files(BRIXO_KIT_SOURCES kit)
brixo_app_files(BRIXO_SCREENS_SOURCES ${BRIXO_SCREEN_FOLDERS})
brixo_app_files(BRIXO_GALLERY_SCENES_SOURCES gallery)

add_library(brixo_kit STATIC ${BRIXO_KIT_SOURCES})
add_library(brixo_screens STATIC ${BRIXO_SCREENS_SOURCES})
add_library(brixo_gallery_scenes STATIC ${BRIXO_GALLERY_SCENES_SOURCES})
target_link_libraries(brixo_kit PUBLIC brixo_core Qt6::Widgets Qt6::DBus)
target_link_libraries(brixo_kit PRIVATE PkgConfig::LIBSECRET PkgConfig::ICU PkgConfig::XCB)
# HTTP goes through the object API; Qt's network module serves only the
# shell's single-instance socket and reachability, and loads no TLS backend.
target_link_libraries(brixo_screens PUBLIC brixo_kit Qt6::Network)
target_link_libraries(brixo_screens PRIVATE PkgConfig::XCB)
target_link_libraries(brixo_gallery_scenes PUBLIC brixo_screens)
foreach(library brixo_kit brixo_screens brixo_gallery_scenes)
  brixo_unity_target(${library} LIB)
  # A text of a Designer file is its key (<string>S_LOGIN</string>), looked up by qtTrId.
  set_target_properties(${library} PROPERTIES AUTOMOC ON AUTOMOC_EXECUTABLE ${BRIXO_MOC} AUTOUIC ON
    AUTOUIC_OPTIONS --idbased)
  # The Designer files of the scenes sit next to their controllers.
  set_property(TARGET ${library} PROPERTY AUTOUIC_SEARCH_PATHS ${BRIXO_APP_DIR})
  target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR})
endforeach()

# The client version sent to the service and compared with the newest one it
# offers: the project's version.
set_source_files_properties(${BRIXO_APP_DIR}/kit/Constants.cc
  PROPERTIES COMPILE_DEFINITIONS BRIXO_VERSION="${PROJECT_VERSION}")
# GLib headers have members named like Qt's "signals" keyword.
set_source_files_properties(${BRIXO_APP_DIR}/kit/SecretServiceCredentialStore.cc
  PROPERTIES COMPILE_DEFINITIONS QT_NO_KEYWORDS)

# The kit carries the resources every screen reads.
# The texts: one id-based English catalogue compiled into the resource :/i18n/.
set(BRIXO_APP_TS ${BRIXO_APP_DIR}/resources/brixo_en.ts)
qt6_add_lrelease(brixo_kit TS_FILES ${BRIXO_APP_TS} OPTIONS -idbased -silent
  QM_FILES_OUTPUT_VARIABLE BRIXO_APP_QM NO_GLOBAL_TARGET)
qt6_add_resources(brixo_kit brixo_texts PREFIX /i18n BASE ${CMAKE_CURRENT_BINARY_DIR}
  FILES ${BRIXO_APP_QM})

# Images: BXKImage::named("x") reads :/images/x.png.
file(GLOB BRIXO_APP_IMAGES CONFIGURE_DEPENDS ${BRIXO_APP_DIR}/resources/images/*.png)
qt6_add_resources(brixo_kit brixo_images PREFIX / BASE ${BRIXO_APP_DIR}/resources
  FILES ${BRIXO_APP_IMAGES})

# The emoji picker's categories: :/EmojisList.json.
qt6_add_resources(brixo_kit brixo_emojis PREFIX / BASE ${BRIXO_APP_DIR}/resources
  FILES ${BRIXO_APP_DIR}/resources/EmojisList.json)

add_executable(Brixo ${BRIXO_APP_DIR}/shell/main.cc)
target_link_libraries(Brixo PRIVATE brixo_screens)
add_executable(brixo_gallery ${BRIXO_APP_DIR}/gallery/brixo_gallery.cc)
target_link_libraries(brixo_gallery PRIVATE brixo_gallery_scenes)
set_target_properties(Brixo brixo_gallery PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app)

# The layers of the app, checked before it builds.
brixo_app_files(BRIXO_APP_FILES kit ${BRIXO_SCREEN_FOLDERS} gallery)
brixo_include_rule(NAME brixo_app_includes TARGETS brixo_kit brixo_screens brixo_gallery_scenes
  SOURCES ${BRIXO_APP_FILES} ${BRIXO_APP_MAINS} FORBIDDEN "^(core|tests|bench|fuzz)/"
  RULE "app/ includes only app/ and cocoa/ headers")
brixo_include_rule(NAME brixo_kit_includes TARGETS brixo_kit
  SOURCES ${BRIXO_KIT_SOURCES} FORBIDDEN "^app/" ALLOWED "^app/kit/"
  RULE "app/kit/ includes no screen and no gallery: of app/, only app/kit/ headers")
brixo_app_files(BRIXO_PROGRAM_FILES kit ${BRIXO_SCREEN_FOLDERS})
brixo_include_rule(NAME brixo_gallery_includes TARGETS brixo_kit brixo_screens
  SOURCES ${BRIXO_PROGRAM_FILES} ${BRIXO_APP_DIR}/shell/main.cc FORBIDDEN "^app/gallery/"
  RULE "only app/gallery/ includes app/gallery/ headers")

# The program with its launcher entry; the entry's id is the one the unread
# badge names.
include(GNUInstallDirs)
install(TARGETS Brixo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${BRIXO_APP_DIR}/resources/brixo.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${BRIXO_APP_DIR}/resources/icons/hicolor
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${BRIXO_APP_DIR}/resources/com.brixo.desktop.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
