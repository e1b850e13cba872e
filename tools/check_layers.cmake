# Refuses an include that runs against the layers: a layer of the
# application may include only itself and the layers listed below it, a
# UI-free core nothing of Qt or of any ui/ folder, the tax engine and the
# shared core nothing of the application or of Qt. Within a layer the
# modules may not include each other in a cycle (check_module_cycles.cmake).
#
# Run as a script (cmake -DSOURCE_DIR=… -DLAYERS=… -P check_layers.cmake)
# by the build, or included at configure time with the same two variables.
# LAYERS is a list of "name=lower1,lower2,…" items; a "+etax" item among the
# lower ones lets the layer use the tax engine.

cmake_policy(VERSION 3.25)
# From the build the list arrives with "|" between its items.
string(REPLACE "|" ";" LAYERS "${LAYERS}")
set(problems "")

function(tolvek_scan_includes file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(tolvek_refuse file include why)
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
  string(STRIP "${include}" include)
  set(problems "${problems}\n  ${rel}: ${include} — ${why}" PARENT_SCOPE)
endfunction()

# The shared core and the tax engine stand below the application and Qt.
foreach(base core etax_lab)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${base}/*.h" "${SOURCE_DIR}/${base}/*.cpp")
  foreach(f IN LISTS files)
    tolvek_scan_includes("${f}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "\"(app|platform|host)/" OR line MATCHES "<Q")
        tolvek_refuse("${f}" "${line}" "${base} uses neither the application nor Qt")
      elseif(base STREQUAL "core" AND line MATCHES "\"etax_lab/")
        tolvek_refuse("${f}" "${line}" "core stands below the tax engine")
      endif()
    endforeach()
  endforeach()
endforeach()

set(known "")
foreach(item IN LISTS LAYERS)
  string(REGEX REPLACE "=.*" "" name "${item}")
  list(APPEND known "${name}")
endforeach()

foreach(item IN LISTS LAYERS)
  string(REGEX REPLACE "=.*" "" name "${item}")
  string(REGEX MATCH "=(.*)$" lower "${item}")
  set(lower "${CMAKE_MATCH_1}")
  string(REPLACE "," ";" lower "${lower}")
  set(etax_allowed FALSE)
  if("+etax" IN_LIST lower)
    set(etax_allowed TRUE)
    list(REMOVE_ITEM lower "+etax")
  endif()
  file(GLOB_RECURSE files "${SOURCE_DIR}/app/${name}/*.h" "${SOURCE_DIR}/app/${name}/*.cpp")
  foreach(f IN LISTS files)
    set(in_ui FALSE)
    if(f MATCHES "/app/${name}/ui/")
      set(in_ui TRUE)
    endif()
    tolvek_scan_includes("${f}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "\"app/([a-z_]+)/")
        set(target "${CMAKE_MATCH_1}")
        if(NOT target IN_LIST known)
          tolvek_refuse("${f}" "${line}" "no layer named ${target}")
        elseif(NOT target STREQUAL name AND NOT target IN_LIST lower)
          tolvek_refuse("${f}" "${line}" "${name} stands below ${target}")
        elseif(NOT in_ui AND line MATCHES "\"app/[a-z_]+/ui/")
          tolvek_refuse("${f}" "${line}" "a UI-free core includes no view")
        endif()
      elseif(line MATCHES "\"etax_lab/" AND NOT etax_allowed)
        tolvek_refuse("${f}" "${line}" "${name} does not use the tax engine")
      elseif(NOT in_ui AND (line MATCHES "<Q" OR line MATCHES "\"platform/"))
        tolvek_refuse("${f}" "${line}" "a UI-free core uses no Qt")
      elseif(line MATCHES "\"host/")
        tolvek_refuse("${f}" "${line}" "the application does not use the host")
      endif()
    endforeach()
  endforeach()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/check_module_cycles.cmake")

if(problems AND module_cycles)
  message(FATAL_ERROR "Includes against the layers:${problems}\nModules that include each other:${module_cycles}")
elseif(problems)
  message(FATAL_ERROR "Includes against the layers:${problems}")
elseif(module_cycles)
  message(FATAL_ERROR "Modules that include each other:${module_cycles}")
endif()
