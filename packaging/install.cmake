# Desktop integration and the Debian package: `cmake --install` puts the
# program, its desktop entry, AppStream metadata and hicolor icons in place;
# `cpack -G DEB` packs the same tree.

# A kiosk build's unit, autostart entry and session start name the program by
# the absolute path it is installed at, so that no other kavru-pos found on a
# search path (a leftover in /usr/local/bin) ever runs in its place. That path
# is filled in at configure time, while cpack installs again under its own
# prefix: a kiosk build installs and packs under one prefix, /usr unless the
# builder chose another.
if(KAVRU_KIOSK AND CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "/usr" CACHE PATH "Install path prefix" FORCE)
endif()
include(GNUInstallDirs)

set(KAVRU_APP_ID "ve.dudoreri.viveviz")
set(KAVRU_EXECUTABLE "kavru-pos")
# GTK names the window class after the program name with its first letter
# raised; the task bar groups windows with the launcher by it.
set(KAVRU_WM_CLASS "Kavru-pos")

set(kavru_packaging_out ${PROJECT_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${KAVRU_APP_ID}.desktop.in
               ${kavru_packaging_out}/${KAVRU_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${KAVRU_APP_ID}.metainfo.xml.in
               ${kavru_packaging_out}/${KAVRU_APP_ID}.metainfo.xml @ONLY)

install(FILES ${kavru_packaging_out}/${KAVRU_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${kavru_packaging_out}/${KAVRU_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(icon IN ITEMS "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET icon 0 source)
  list(GET icon 1 size)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${source}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${KAVRU_APP_ID}.png)
endforeach()

# A kiosk build's package starts the till at login: an XDG autostart entry
# for any session runs kavru-pos-session, which hands the program to the
# systemd user unit (or, with no user manager, keeps it running itself); the
# unit, also enabled for a graphical session run by systemd, brings it back
# after a failure, and its retry timer after a failed burst of starts. All are
# in the kiosk_autostart component, which the package holds with everything
# else.
if(KAVRU_KIOSK)
  # The till's own user: the unit and the session start do nothing for any
  # other (an administrator logging in to the same machine gets a desktop).
  # Empty: any user.
  set(KAVRU_TILL_USER "" CACHE STRING "The only user whose session starts the kiosk (empty: any)")
  if(NOT KAVRU_TILL_USER STREQUAL ""
     AND NOT KAVRU_TILL_USER MATCHES "^([a-z_][a-z0-9_-]*[$]?|[0-9]+)$")
    message(FATAL_ERROR "KAVRU_TILL_USER must be a user name or number, not '${KAVRU_TILL_USER}'")
  endif()
  if(KAVRU_TILL_USER STREQUAL "")
    set(KAVRU_CONDITION_USER "# Any user's session starts the till.")
  else()
    set(KAVRU_CONDITION_USER "ConditionUser=${KAVRU_TILL_USER}")
  endif()
  # Next to each other, where the program's install rule puts it.
  set(kiosk_bindir "bin")
  set(KAVRU_PROGRAM "${CMAKE_INSTALL_PREFIX}/${kiosk_bindir}/${KAVRU_EXECUTABLE}")
  set(KAVRU_UNIT "${KAVRU_EXECUTABLE}.service")
  set(KAVRU_RETRY_TIMER "${KAVRU_EXECUTABLE}-retry.timer")
  set(kiosk_session_start_name "${KAVRU_EXECUTABLE}-session")
  set(KAVRU_SESSION_START "${CMAKE_INSTALL_PREFIX}/${kiosk_bindir}/${kiosk_session_start_name}")
  set(kiosk_out ${kavru_packaging_out}/kiosk)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/kiosk/autostart.desktop.in
                 ${kiosk_out}/${KAVRU_APP_ID}.desktop @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/kiosk/kavru-pos.service.in ${kiosk_out}/${KAVRU_UNIT}
                 @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/kiosk/kavru-pos-retry.timer.in
                 ${kiosk_out}/${KAVRU_RETRY_TIMER} @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/kiosk/session-start.sh.in
                 ${kiosk_out}/${kiosk_session_start_name} @ONLY)
  file(MAKE_DIRECTORY ${kiosk_out}/graphical-session.target.wants)
  file(CREATE_LINK ../${KAVRU_UNIT} ${kiosk_out}/graphical-session.target.wants/${KAVRU_UNIT}
       SYMBOLIC)
  # Autostart entries are looked for in /etc/xdg only, whatever the prefix;
  # user units of packages live in /usr/lib/systemd/user.
  install(FILES ${kiosk_out}/${KAVRU_APP_ID}.desktop DESTINATION /etc/xdg/autostart
          COMPONENT kiosk_autostart)
  install(PROGRAMS ${kiosk_out}/${kiosk_session_start_name} DESTINATION ${kiosk_bindir}
          COMPONENT kiosk_autostart)
  install(FILES ${kiosk_out}/${KAVRU_UNIT} ${kiosk_out}/${KAVRU_RETRY_TIMER}
          DESTINATION /usr/lib/systemd/user COMPONENT kiosk_autostart)
  install(FILES ${kiosk_out}/graphical-session.target.wants/${KAVRU_UNIT}
          DESTINATION /usr/lib/systemd/user/graphical-session.target.wants
          COMPONENT kiosk_autostart)
endif()

# How a chain gathers its tills' journals on one server: drop-ins for the
# tills' journal upload and journald and the server's journal remote, which a
# chain copies to /etc and fills in (README, "A chain's journal server"). They
# hold paths only, never a key; the package carries them as examples.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/journal/50-kavru-pos-upload.conf
              ${CMAKE_CURRENT_LIST_DIR}/journal/50-kavru-pos-journald.conf
              ${CMAKE_CURRENT_LIST_DIR}/journal/50-kavru-pos-remote.conf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kavru-pos/examples/journal
        COMPONENT journal_examples)

# How a chain publishes the package to its tills: a script that makes and
# signs the chain's own APT repository with the chain's key, from which the
# tills' unattended-upgrades update them (README, "Updating a chain's
# tills"). It carries no key; the package carries it as an example.
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/apt/publish-repository
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kavru-pos/examples/apt COMPONENT apt_examples)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kavru-pos")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Kavru")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Point-of-sale desktop for the Kavru POS web application")
if(KAVRU_KIOSK)
  set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kavru <support@kavru.uz>")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "amd64")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME "kavru-pos_${PROJECT_VERSION}_amd64.deb")
set(CPACK_STRIP_FILES ON)
include(CPack)
