# `cmake --install build` puts the application under a prefix (per user by default: ~/.local):
#   <prefix>/lib/lumeno/Lumeno.app                      the bundle, Rivelle in its plug-ins folder
#   <prefix>/share/applications/<bundle id>.desktop     so the desktop's menu shows Lumeno
#   <prefix>/share/icons/hicolor/scalable/apps/<bundle id>.svg
#   <prefix>/bin/corvale-pasteboard, corvale-quick-actions
#   <prefix>/lib/lumeno/uninstall.sh, install-manifest.txt   what takes it all away again
# The desktop entry names the bundle's program by its final path, so it is written when the
# install runs (the prefix may be given to `cmake --install --prefix ...` only then).
# `<prefix>/lib/lumeno/uninstall.sh`, or `cmake --build build --target uninstall` (which finds it
# through the build's install_manifest.txt), stops the clipboard helper of the bundle it removes,
# turns off the quick actions the uninstalling user registered with it, and removes what the
# install's own manifest lists: its files, and the folders it made when they are empty.

set(LUMENO_INSTALL_BUNDLE_DIR lib/lumeno)
set(_entry ${CMAKE_BINARY_DIR}/install/${LUMENO_BUNDLE_ID}.desktop)

# The entry's comment in every language of the application's strings tables (the key
# "textDesktopEntryComment"): "Comment=" from the development language, "Comment[xx]=" from
# the others. The Exec line is left for the install, which knows the prefix.
set(_comments "")
file(GLOB _lprojs LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/Lumeno/Resources/*.lproj)
foreach(_lproj IN LISTS _lprojs)
  get_filename_component(_language ${_lproj} NAME_WE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_lproj}/Localizable.strings)
  file(READ ${_lproj}/Localizable.strings _table)
  if(NOT _table MATCHES "\n\"textDesktopEntryComment\" *= *\"([^\"\n]*)\";")
    message(FATAL_ERROR "${_lproj}/Localizable.strings has no textDesktopEntryComment")
  endif()
  set(_text "${CMAKE_MATCH_1}")
  if(_language STREQUAL "en")
    string(PREPEND _comments "Comment=${_text}\n")
  else()
    string(APPEND _comments "Comment[${_language}]=${_text}\n")
  endif()
endforeach()
string(STRIP "${_comments}" LUMENO_ENTRY_COMMENTS)
set(LUMENO_DISPLAY_NAME "Lumeno")
# Docks match a window to its launcher by the class of its WM_CLASS, which the desktop
# integration takes from the bundle's CFBundleName.
set(LUMENO_WM_CLASS "Lumeno")
set(LUMENO_EXEC "@LUMENO_EXEC@")
set(_entry_template ${CMAKE_BINARY_DIR}/install/entry.desktop.in)
configure_file(${PROJECT_SOURCE_DIR}/Lumeno/Lumeno.desktop.in ${_entry_template} @ONLY)

# The per-user default (~/.local, fixed when the build was configured) is the home of whoever
# installs: a person installing from a build another account configured gets their own ~/.local.
if(CMAKE_INSTALL_PREFIX STREQUAL "$ENV{HOME}/.local")
  install(CODE "if(CMAKE_INSTALL_PREFIX STREQUAL \"${CMAKE_INSTALL_PREFIX}\" AND \"\$ENV{HOME}\" MATCHES \"^/\")
    set(CMAKE_INSTALL_PREFIX \"\$ENV{HOME}/.local\")
  endif()" COMPONENT application)
endif()
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallManifest.cmake COMPONENT application)
install(CODE "lumeno_note_made_folders()" COMPONENT application)

install(DIRECTORY ${LUMENO_APP_DIR} DESTINATION ${LUMENO_INSTALL_BUNDLE_DIR} USE_SOURCE_PERMISSIONS
        COMPONENT application)
install(CODE "
  set(_program \"\${CMAKE_INSTALL_PREFIX}/${LUMENO_INSTALL_BUNDLE_DIR}/Lumeno.app/Contents/MacOS/Lumeno\")
  # One quoted Exec argument: \\\" \\` \\$ \\\\ escaped, then the key file's own backslash escape.
  string(REPLACE \"\\\\\" \"\\\\\\\\\" _program \"\${_program}\")
  string(REPLACE \"\\\"\" \"\\\\\\\"\" _program \"\${_program}\")
  string(REPLACE \"`\" \"\\\\`\" _program \"\${_program}\")
  string(REPLACE \"\\$\" \"\\\\\\$\" _program \"\${_program}\")
  string(REPLACE \"\\\\\" \"\\\\\\\\\" _program \"\${_program}\")
  set(LUMENO_EXEC \"\\\"\${_program}\\\"\")
  configure_file(\"${_entry_template}\" \"${_entry}\" @ONLY)
" COMPONENT application)
install(FILES ${_entry} DESTINATION share/applications COMPONENT application)
install(FILES ${PROJECT_SOURCE_DIR}/Lumeno/Resources/AppIcon.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${LUMENO_BUNDLE_ID}.svg COMPONENT application)
install(TARGETS corvale-pasteboard corvale-quick-actions RUNTIME DESTINATION bin COMPONENT application)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/uninstall.sh DESTINATION ${LUMENO_INSTALL_BUNDLE_DIR}
        COMPONENT application)
install(CODE "set(LUMENO_INSTALL_IDENTIFIERS \"${LUMENO_BUNDLE_ID};${RIVELLE_BUNDLE_ID}\")
  lumeno_write_install_manifest()" COMPONENT application)

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
  USES_TERMINAL
  COMMENT "Removing what the last install put in place"
  VERBATIM)
