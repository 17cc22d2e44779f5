# corvale_soname(<variable> <library file>): the soname a shared library is opened by at run time
# (read from its dynamic section), for libraries the code opens on first use instead of linking.
find_program(CORVALE_READELF NAMES readelf REQUIRED)
function(corvale_soname variable library)
  get_filename_component(resolved "${library}" REALPATH)
  execute_process(COMMAND "${CORVALE_READELF}" -d "${resolved}" OUTPUT_VARIABLE dynamic
                  RESULT_VARIABLE failed ERROR_QUIET)
  string(REGEX MATCH "Library soname: \\[([^]]+)\\]" found "${dynamic}")
  if(failed OR NOT found)
    message(FATAL_ERROR "No soname found in ${library}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
