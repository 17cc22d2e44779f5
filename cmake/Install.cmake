# `cmake --install build` puts the application under a prefix (per user by default: ~/.local):
#   <prefix>/lib/lumeno/Lumeno.app                      the bundle, Rivelle in its plug-ins folder
#   <prefix>/share/applications/<bundle id>.desktop     so the desktop's menu shows Lumeno
#   <prefix>/share/icons/hicolor/scalable/apps/<bundle id>.svg
#   <prefix>/bin/corvale-pasteboard, corvale-quick-actions
# The desktop entry names the bundle's program by its final path, so it is written when the
# install runs (the prefix may be given to `cmake --install --prefix ...` only then).
# `cmake --build build --target uninstall` removes exactly what install_manifest.txt lists, after
# turning off the quick actions the uninstalling user registered with the bundle it removes.

set(LUMENO_INSTALL_BUNDLE_DIR lib/lumeno)
set(_entry ${CMAKE_BINARY_DIR}/install/${LUMENO_BUNDLE_ID}.desktop)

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

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing what the last install put in place"
  VERBATIM)
