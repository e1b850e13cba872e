# Refuses modules that include each other within a layer. A module is a
# file pair x.h/x.cpp (or either alone); it includes another when either of
# its files names the other's header. Within one layer (a folder app/NAME,
# with its ui/, or core or etax_lab) the modules must form no cycle, directly
# or through a chain, so that each can be read, tested and replaced from the
# bottom up.
#
# Included by check_layers.cmake with SOURCE_DIR and LAYERS; leaves the
# cycles found, one line each, in module_cycles.

cmake_policy(VERSION 3.25)

# Drops from `left` (in the caller) every module none of whose includes
# leads to a module still in `left`, until none can go: what stays is on a
# cycle or leads to one.
macro(tolvek_peel_modules)
  set(peeling TRUE)
  while(peeling)
    set(peeling FALSE)
    set(kept "")
    foreach(module IN LISTS left)
      string(MAKE_C_IDENTIFIER "${module}" id)
      set(sink TRUE)
      foreach(target IN LISTS next_${id})
        if(target IN_LIST left)
          set(sink FALSE)
          break()
        endif()
      endforeach()
      if(sink)
        set(peeling TRUE)
      else()
        list(APPEND kept "${module}")
      endif()
    endforeach()
    set(left "${kept}")
  endwhile()
endmacro()

# The cycles among the modules of one folder, appended to `out` as lines.
function(tolvek_module_cycles dir out)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${dir}/*.h" "${SOURCE_DIR}/${dir}/*.cpp")
  set(modules "")
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
    string(REGEX REPLACE "\\.(h|cpp)$" "" module "${rel}")
    list(APPEND modules "${module}")
  endforeach()
  list(REMOVE_DUPLICATES modules)
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
    string(REGEX REPLACE "\\.(h|cpp)$" "" module "${rel}")
    string(MAKE_C_IDENTIFIER "${module}" id)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(line MATCHES "[<\"](${dir}/[^\">]+)\\.h[\">]")
        set(target "${CMAKE_MATCH_1}")
        if(NOT target STREQUAL module AND target IN_LIST modules)
          list(APPEND next_${id} "${target}")
        endif()
      endif()
    endforeach()
  endforeach()

  set(left "${modules}")
  tolvek_peel_modules()
  set(found "${${out}}")
  while(left)
    # Every module left includes one that is left too: following them from
    # any one comes back to a module already passed.
    list(GET left 0 module)
    set(walked "")
    while(NOT module IN_LIST walked)
      list(APPEND walked "${module}")
      string(MAKE_C_IDENTIFIER "${module}" id)
      foreach(target IN LISTS next_${id})
        if(target IN_LIST left)
          set(module "${target}")
          break()
        endif()
      endforeach()
    endwhile()
    list(FIND walked "${module}" at)
    list(SUBLIST walked ${at} -1 cycle)
    string(JOIN " → " text ${cycle} "${module}")
    set(found "${found}\n  ${text}")
    list(REMOVE_ITEM left ${cycle})
    tolvek_peel_modules()
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(module_cycles "")
foreach(base core etax_lab)
  tolvek_module_cycles("${base}" module_cycles)
endforeach()
foreach(item IN LISTS LAYERS)
  string(REGEX REPLACE "=.*" "" name "${item}")
  tolvek_module_cycles("app/${name}" module_cycles)
endforeach()
