# Makes the build's asset folder: a real folder holding a link to each entry
# of the source asset folder, so that files generated at build time (the
# code-page table) can sit beside the shipped ones without touching the
# source tree. An older build linked the whole folder; that link goes first.
if(IS_SYMLINK "${DST}")
  file(REMOVE "${DST}")
endif()
file(MAKE_DIRECTORY "${DST}")
file(GLOB entries RELATIVE "${SRC}" "${SRC}/*")
foreach(entry IN LISTS entries)
  if(NOT EXISTS "${DST}/${entry}")
    file(CREATE_LINK "${SRC}/${entry}" "${DST}/${entry}" SYMBOLIC)
  endif()
endforeach()
