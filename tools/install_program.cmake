# Installs the program as the build lays it out (the executable with its
# "data" and "etax" folders beside it), copying what the build folder holds
# as links to the source tree or the system's fonts as the files themselves,
# so that the installed program stands on its own.
#   BIN: the build's program folder; DEST: the installed program folder
#   (file(INSTALL) puts DESTDIR before it itself).
set(dest "${DEST}")
file(INSTALL "${BIN}/app_quorrelantiva" DESTINATION "${dest}" USE_SOURCE_PERMISSIONS)
foreach(folder IN ITEMS data etax)
  file(GLOB_RECURSE entries LIST_DIRECTORIES false FOLLOW_SYMLINKS RELATIVE "${BIN}/${folder}" "${BIN}/${folder}/*")
  foreach(entry IN LISTS entries)
    file(REAL_PATH "${BIN}/${folder}/${entry}" real)
    get_filename_component(name "${entry}" NAME)
    get_filename_component(under "${entry}" DIRECTORY)
    file(INSTALL "${real}" DESTINATION "${dest}/${folder}/${under}" RENAME "${name}" USE_SOURCE_PERMISSIONS)
  endforeach()
endforeach()
