# Refuses an include that runs against the layers, written either way
# ("…" or <…>). Each program folder may include only itself and the folders
# listed for it below; the shared core, the tax engine and the local tax
# backend nothing of Qt. Within app/, a layer may include only itself and
# the layers listed below it, a UI-free core nothing of Qt or of any ui/
# folder. Within a layer the modules may not include each other in a cycle
# (check_module_cycles.cmake).
#
# Run as a script (cmake -DSOURCE_DIR=… -DLAYERS=… -P check_layers.cmake)
# by the build, or included at configure time with the same two variables.
# LAYERS is a list of "name=lower1,lower2,…" items; a "+etax" item among the
# lower ones lets the layer use the tax engine. "core:x" lets the layer use
# only the UI-free core of x (never x/ui/), "ui:x" lets only the layer's own
# views use x: so a page's views can open dialogs that themselves stand on
# that page's core.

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

# The program folders below the application, beside it and above it, and
# the folders each may use besides itself. The host only loads the
# application at run time; the relay and the tools are programs built on it.
set(tolvek_folders
  "core="
  "etax_lab=core"
  "etax_backend=core"
  "platform=core"
  "host=platform,core"
  "relay=app,core"
  "tools=app,etax_lab,platform,core")
set(tolvek_qt_free core etax_lab etax_backend)
set(tolvek_all_folders app)
foreach(item IN LISTS tolvek_folders)
  string(REGEX REPLACE "=.*" "" base "${item}")
  list(APPEND tolvek_all_folders "${base}")
endforeach()
# What the application itself may use outside app/ (the tax engine only
# where its layer says so, the platform layer only from views).
set(tolvek_app_uses core etax_lab platform)

foreach(item IN LISTS tolvek_folders)
  string(REGEX REPLACE "=.*" "" base "${item}")
  string(REGEX MATCH "=(.*)$" uses "${item}")
  string(REPLACE "," ";" uses "${CMAKE_MATCH_1}")
  file(GLOB_RECURSE files "${SOURCE_DIR}/${base}/*.h" "${SOURCE_DIR}/${base}/*.cpp")
  foreach(f IN LISTS files)
    tolvek_scan_includes("${f}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "[<\"]([a-z_0-9]+)/")
        set(target "${CMAKE_MATCH_1}")
        if(target IN_LIST tolvek_all_folders AND NOT target STREQUAL base AND NOT target IN_LIST uses)
          tolvek_refuse("${f}" "${line}" "${base} does not use ${target}")
          continue()
        endif()
      endif()
      if(base IN_LIST tolvek_qt_free AND line MATCHES "<Q")
        tolvek_refuse("${f}" "${line}" "${base} uses no Qt")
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
  set(core_only "")
  set(ui_only "")
  set(plain "")
  foreach(l IN LISTS lower)
    if(l MATCHES "^core:(.+)$")
      list(APPEND core_only "${CMAKE_MATCH_1}")
    elseif(l MATCHES "^ui:(.+)$")
      list(APPEND ui_only "${CMAKE_MATCH_1}")
    else()
      list(APPEND plain "${l}")
    endif()
  endforeach()
  set(lower ${plain} ${core_only} ${ui_only})
  file(GLOB_RECURSE files "${SOURCE_DIR}/app/${name}/*.h" "${SOURCE_DIR}/app/${name}/*.cpp")
  foreach(f IN LISTS files)
    set(in_ui FALSE)
    if(f MATCHES "/app/${name}/ui/")
      set(in_ui TRUE)
    endif()
    tolvek_scan_includes("${f}" lines)
    foreach(line IN LISTS lines)
      set(outside "")
      if(line MATCHES "[<\"]([a-z_0-9]+)/")
        set(outside "${CMAKE_MATCH_1}")
      endif()
      if(line MATCHES "[<\"]app/([a-z_0-9]+)/")
        set(target "${CMAKE_MATCH_1}")
        if(NOT target IN_LIST known)
          tolvek_refuse("${f}" "${line}" "no layer named ${target}")
        elseif(NOT target STREQUAL name AND NOT target IN_LIST lower)
          tolvek_refuse("${f}" "${line}" "${name} stands below ${target}")
        elseif(target IN_LIST core_only AND line MATCHES "[<\"]app/[a-z_0-9]+/ui/")
          tolvek_refuse("${f}" "${line}" "${name} uses only the core of ${target}")
        elseif(target IN_LIST ui_only AND NOT in_ui)
          tolvek_refuse("${f}" "${line}" "only the views of ${name} use ${target}")
        elseif(NOT in_ui AND line MATCHES "[<\"]app/[a-z_0-9]+/ui/")
          tolvek_refuse("${f}" "${line}" "a UI-free core includes no view")
        endif()
      elseif(outside STREQUAL "etax_lab" AND NOT etax_allowed)
        tolvek_refuse("${f}" "${line}" "${name} does not use the tax engine")
      elseif(NOT in_ui AND (line MATCHES "<Q" OR outside STREQUAL "platform"))
        tolvek_refuse("${f}" "${line}" "a UI-free core uses no Qt")
      elseif(outside IN_LIST tolvek_all_folders AND NOT outside IN_LIST tolvek_app_uses)
        tolvek_refuse("${f}" "${line}" "the application does not use ${outside}")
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
