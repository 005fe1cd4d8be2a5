# The Debian package of the program, made by CPack's DEB generator
# (scripts/package): the install rules of the program and its resources, plus
# the manual page, copyright and changelog that Debian wants.
set(BRIXO_PACKAGE_RELEASE 1)
set(BRIXO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# The changelog's newest entry and the metainfo's newest release name this
# version: a new version needs both.
file(STRINGS ${BRIXO_PACKAGING_DIR}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^brixo \\(${PROJECT_VERSION}-${BRIXO_PACKAGE_RELEASE}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with version "
    "${PROJECT_VERSION}-${BRIXO_PACKAGE_RELEASE}: ${changelog_top}")
endif()
file(STRINGS ${BRIXO_APP_DIR}/resources/com.brixo.desktop.metainfo.xml metainfo_release
  REGEX "<release " LIMIT_COUNT 1)
if(NOT metainfo_release MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "The metainfo's newest release is not ${PROJECT_VERSION}: ${metainfo_release}")
endif()

# Debian keeps manual pages and changelogs gzip'd at the best ratio, with no
# name or time stamp inside.
set(BRIXO_PACKAGE_GZIP_DIR ${PROJECT_BINARY_DIR}/package-files)
set(BRIXO_MAN_PAGE ${BRIXO_PACKAGE_GZIP_DIR}/Brixo.1.gz)
set(BRIXO_DEBIAN_CHANGELOG ${BRIXO_PACKAGE_GZIP_DIR}/changelog.Debian.gz)
# brixo_gzip(source output)
function(brixo_gzip source output)
  get_filename_component(folder ${output} DIRECTORY)
  get_filename_component(uncompressed ${output} NAME_WLE)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${folder}/${uncompressed}
    COMMAND gzip -9nf ${folder}/${uncompressed}
    DEPENDS ${source}
    VERBATIM)
endfunction()
brixo_gzip(${BRIXO_APP_DIR}/resources/Brixo.1 ${BRIXO_MAN_PAGE})
brixo_gzip(${BRIXO_PACKAGING_DIR}/changelog ${BRIXO_DEBIAN_CHANGELOG})
add_custom_target(brixo_package_files ALL DEPENDS ${BRIXO_MAN_PAGE} ${BRIXO_DEBIAN_CHANGELOG})

install(FILES ${BRIXO_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${BRIXO_PACKAGING_DIR}/copyright ${BRIXO_DEBIAN_CHANGELOG}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brixo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brixo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brixo developers <${BRIXO_SUPPORT_EMAIL}>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${BRIXO_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${BRIXO_SERVICE_DOMAIN}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "team chat client
Brixo is a desktop client for team chat: channels, private groups and direct
messages with files, pictures and voice messages. Conversations are kept in a
local cache, and the program stays in the tray while its window is closed.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Voice messages record and play through GStreamer elements found at run time:
# autoaudiosrc, autoaudiosink, wavenc and wavparse (good), audioconvert and
# audioresample (base).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
# Sign-in credentials are kept only in a Secret Service; on a Wayland desktop
# the program runs as a native client with Qt's Wayland plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
