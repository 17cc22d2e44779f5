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
  set(LUMENO_DISPLAY_NAME \"Lumeno\")
  set(LUMENO_BUNDLE_ID \"${LUMENO_BUNDLE_ID}\")
  set(_program \"\${CMAKE_INSTALL_PREFIX}/${LUMENO_INSTALL_BUNDLE_DIR}/Lumeno.app/Contents/MacOS/Lumeno\")
  # One quoted Exec argument: \\\" \\` \\$ \\\\ escaped, then the key file's own backslash escape.
  string(REPLACE \"\\\\\" \"\\\\\\\\\" _program \"\${_program}\")
  string(REPLACE \"\\\"\" \"\\\\\\\"\" _program \"\${_program}\")
  string(REPLACE \"`\" \"\\\\`\" _program \"\${_program}\")
  string(REPLACE \"\\$\" \"\\\\\\$\" _program \"\${_program}\")
  string(REPLACE \"\\\\\" \"\\\\\\\\\" _program \"\${_program}\")
  set(LUMENO_EXEC \"\\\"\${_program}\\\"\")
  configure_file(\"${PROJECT_SOURCE_DIR}/Lumeno/Lumeno.desktop.in\" \"${_entry}\" @ONLY)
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
