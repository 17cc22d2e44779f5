# Run by `cmake --install` (install(SCRIPT) includes it into the install script): the install's
# own manifest, <prefix>/lib/lumeno/install-manifest.txt, which the uninstall script beside it
# reads. Paths in it are relative to the prefix, so a staged (DESTDIR) or moved install removes
# itself where it lies:
#   identifier <bundle id>   a bundle whose sandbox container holds the person's settings
#   file <path>              a file the install put there
#   folder <path>            a folder the install made (removed only when empty)
# A folder counts as made by the install when it was missing before the install ran, when an
# earlier install at the same place made it, or when it lies inside the bundle.

# The folders outside the bundle that the install may make, outermost first.
set(_lumeno_outer_folders . bin lib lib/lumeno share share/applications share/icons share/icons/hicolor
    share/icons/hicolor/scalable share/icons/hicolor/scalable/apps)

function(lumeno_install_root out)
  set(${out} "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" PARENT_SCOPE)
endfunction()

# Before any file is installed: which folders this install is about to make.
function(lumeno_note_made_folders)
  lumeno_install_root(_root)
  set(_made)
  set(_manifest "${_root}/lib/lumeno/install-manifest.txt")
  if(EXISTS "${_manifest}")
    file(STRINGS "${_manifest}" _earlier REGEX "^folder ")
    foreach(_line IN LISTS _earlier)
      string(SUBSTRING "${_line}" 7 -1 _folder)
      list(APPEND _made "${_folder}")
    endforeach()
  endif()
  foreach(_folder IN LISTS _lumeno_outer_folders)
    if(NOT IS_DIRECTORY "${_root}/${_folder}")
      list(APPEND _made "${_folder}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY LUMENO_MADE_FOLDERS "${_made}")
endfunction()

# After every file is installed: the manifest, which lists itself.
function(lumeno_write_install_manifest)
  lumeno_install_root(_root)
  get_property(_made GLOBAL PROPERTY LUMENO_MADE_FOLDERS)
  file(GLOB_RECURSE _inside LIST_DIRECTORIES true RELATIVE "${_root}" "${_root}/lib/lumeno/Lumeno.app/*")
  list(APPEND _made lib/lumeno/Lumeno.app)
  foreach(_path IN LISTS _inside)
    if(IS_DIRECTORY "${_root}/${_path}" AND NOT IS_SYMLINK "${_root}/${_path}")
      list(APPEND _made "${_path}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _made)

  set(_manifest lib/lumeno/install-manifest.txt)
  set(_text "# What `cmake --install` put here; lib/lumeno/uninstall.sh takes it away again.\n")
  foreach(_identifier IN LISTS LUMENO_INSTALL_IDENTIFIERS)
    string(APPEND _text "identifier ${_identifier}\n")
  endforeach()
  foreach(_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    foreach(_base "${_root}" "${CMAKE_INSTALL_PREFIX}")
      string(LENGTH "${_base}/" _length)
      string(SUBSTRING "${_file}" 0 ${_length} _start)
      if(_start STREQUAL "${_base}/")
        string(SUBSTRING "${_file}" ${_length} -1 _relative)
        string(APPEND _text "file ${_relative}\n")
        break()
      endif()
    endforeach()
  endforeach()
  string(APPEND _text "file ${_manifest}\n")
  foreach(_folder IN LISTS _made)
    string(APPEND _text "folder ${_folder}\n")
  endforeach()
  message(STATUS "Installing: ${_root}/${_manifest}")
  file(WRITE "${_root}/${_manifest}" "${_text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${_manifest}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
