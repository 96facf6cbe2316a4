# Build rules shared by every subsystem folder.
#
# A subsystem folder holds its logic in <folder>/*.cpp (Qt Core at most) and its windows in
# <folder>/ui/*.cpp. fluxora_subsystem() turns them into two static libraries, <name> and
# <name>_ui, each linking the libraries it declares:
#
#   fluxora_subsystem(acq LAYER 6 UI_LAYER 7 LIBS spectro ucn UI_LIBS graph_ui)
#
# LAYER and UI_LAYER are the layers of the logic and of the windows; LIBS are what the logic uses;
# UI_LIBS what the windows use besides the folder's own logic and its LIBS; SYSTEM_LIBS the system
# libraries the logic links (-l<name>), by name only. Dependencies run one way, from platform at
# the bottom to app at the top. fluxora_check_layers stops the configuration on a target named
# among SYSTEM_LIBS, on a library of the folder that it does not declare, on a declared cycle, on
# a use of a library that is not on a lower layer, on logic that uses a library of windows, on a
# layer that is not one above the highest it uses, and on a library linked with anything its
# declaration does not name (a target_link_libraries of its own elsewhere). It writes the
# declarations to <build>/fluxora_libraries.json, against which scripts/check_layers holds every
# header each library's compile read, as the compiler's dependency files give them, after the
# build.

# Qt modules that logic may use, and those that windows add.
set(FLUXORA_LOGIC_QT Qt6::Core Qt6::SerialPort Qt6::Network)
set(FLUXORA_UI_QT Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Svg)
if(TARGET QCustomPlotQt6::QCustomPlotQt6)
  list(APPEND FLUXORA_UI_QT QCustomPlotQt6::QCustomPlotQt6)
endif()
if(TARGET Qt6::DataVisualization)
  list(APPEND FLUXORA_UI_QT Qt6::DataVisualization)
endif()

set_property(GLOBAL PROPERTY FLUXORA_LIBRARIES "")
set(FLUXORA_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

set_property(GLOBAL PROPERTY FLUXORA_PRIVATE_HEADERS "")

# Records a library, its layer, its folder, what it links besides the declared libraries and the
# libraries it declares, for the layer check.
function(_fluxora_declare lib layer folder links)
  set_property(GLOBAL APPEND PROPERTY FLUXORA_LIBRARIES ${lib})
  set_property(GLOBAL PROPERTY FLUXORA_LAYER_${lib} "${layer}")
  set_property(GLOBAL PROPERTY FLUXORA_FOLDER_${lib} "${folder}")
  set_property(GLOBAL PROPERTY FLUXORA_LINKS_${lib} "${links}")
  set_property(GLOBAL PROPERTY FLUXORA_USES_${lib} ${ARGN})
endfunction()

# A header of the calling folder that only its own source (board_in_use.cpp) and the libraries of
# the folders ALSO names may read, whatever reaches it, nor call what that source defines:
#
#   fluxora_private_header(board_in_use.h ALSO app sim)
#
# scripts/check_layers refuses it in the compile of any other source. A folder whose other
# sources use the header names itself in ALSO.
function(fluxora_private_header header)
  cmake_parse_arguments(ARG "" "" "ALSO" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    message(FATAL_ERROR "fluxora_private_header: ${folder}/${header} does not exist")
  endif()
  set_property(GLOBAL APPEND PROPERTY FLUXORA_PRIVATE_HEADERS "${folder}/${header}")
  set_property(GLOBAL PROPERTY FLUXORA_READERS_${folder}/${header} ${ARG_ALSO})
endfunction()

function(fluxora_subsystem name)
  cmake_parse_arguments(ARG "" "LAYER;UI_LAYER" "LIBS;UI_LIBS;SYSTEM_LIBS" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL PROPERTY FLUXORA_SYSTEM_LIBS_${name} ${ARG_SYSTEM_LIBS})
  file(GLOB logic_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB logic_hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER logic_src EXCLUDE REGEX "/main\\.cpp$")
  set(ui_uses ${ARG_LIBS} ${ARG_UI_LIBS})
  if(logic_src)
    add_library(${name} STATIC ${logic_src} ${logic_hdr})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${FLUXORA_LOGIC_QT} ${ARG_SYSTEM_LIBS} ${ARG_LIBS})
    _fluxora_declare(${name} "${ARG_LAYER}" "${folder}" "${FLUXORA_LOGIC_QT};${ARG_SYSTEM_LIBS}"
                     ${ARG_LIBS})
    set(ui_uses ${name} ${ARG_LIBS} ${ARG_UI_LIBS})
  endif()
  file(GLOB ui_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
  file(GLOB ui_hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
  file(GLOB ui_forms CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.ui)
  file(GLOB ui_res CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.qrc)
  if(ui_src)
    add_library(${name}_ui STATIC ${ui_src} ${ui_hdr} ${ui_forms} ${ui_res})
    target_include_directories(${name}_ui PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name}_ui PUBLIC ${FLUXORA_LOGIC_QT} ${FLUXORA_UI_QT} ${ui_uses})
    # What the compiler refuses in a window's source (cmake/window_rules.h says why).
    target_compile_options(${name}_ui PRIVATE
                           "SHELL:-include \"${FLUXORA_CMAKE_DIR}/window_rules.h\"")
    _fluxora_declare(${name}_ui "${ARG_UI_LAYER}" "${folder}/ui"
                     "${FLUXORA_LOGIC_QT};${FLUXORA_UI_QT}" ${ui_uses})
  endif()
endfunction()

# Depth-first walk of the declared uses; a library met again on the current path is a cycle.
function(_fluxora_visit lib path)
  get_property(done GLOBAL PROPERTY FLUXORA_VISITED)
  if(lib IN_LIST done)
    return()
  endif()
  if(lib IN_LIST path)
    list(APPEND path ${lib})
    string(REPLACE ";" " -> " chain "${path}")
    message(FATAL_ERROR "Library dependency cycle: ${chain}")
  endif()
  list(APPEND path ${lib})
  get_property(uses GLOBAL PROPERTY FLUXORA_USES_${lib})
  foreach(dep IN LISTS uses)
    if(dep MATCHES "::" OR NOT TARGET ${dep})
      continue()
    endif()
    _fluxora_visit(${dep} "${path}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY FLUXORA_VISITED ${lib})
endfunction()

# Refuses a target among a library's SYSTEM_LIBS, a library of a subsystem folder that no
# fluxora_subsystem declares, a cycle among the declared libraries, a use of a library that is not
# on a lower layer than the user's, logic that uses a library of windows, a layer that is not one
# above the highest layer the library uses (1 for one that uses none), and a library linked with
# anything its declaration does not name; then writes the declarations for scripts/check_layers.
function(fluxora_check_layers)
  set_property(GLOBAL PROPERTY FLUXORA_VISITED "")
  get_property(libs GLOBAL PROPERTY FLUXORA_LIBRARIES)
  set(json "")
  foreach(lib IN LISTS libs)
    _fluxora_visit(${lib} "")
    get_property(layer GLOBAL PROPERTY FLUXORA_LAYER_${lib})
    if(NOT layer MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${lib} declares no layer (LAYER or UI_LAYER in fluxora_subsystem)")
    endif()
    get_property(uses GLOBAL PROPERTY FLUXORA_USES_${lib})
    get_property(folder GLOBAL PROPERTY FLUXORA_FOLDER_${lib})
    # SYSTEM_LIBS are the system's own libraries, linked by name: a target named there (a Qt
    # module, a library of this project), an expression or a Qt library's own name would pass by
    # the checks below that LIBS go through.
    get_property(system GLOBAL PROPERTY FLUXORA_SYSTEM_LIBS_${lib})
    foreach(name IN LISTS system)
      if(TARGET ${name} OR NOT name MATCHES "^[A-Za-z0-9_.+-]+$" OR name MATCHES "^-|^Qt[0-9]")
        message(FATAL_ERROR "${lib} names ${name} among its SYSTEM_LIBS, which hold only the "
                            "names of system libraries (-l<name>): a library of the build goes "
                            "in LIBS")
      endif()
    endforeach()
    set(highest 0)
    set(quoted "")
    foreach(dep IN LISTS uses)
      get_property(dep_layer GLOBAL PROPERTY FLUXORA_LAYER_${dep})
      if(NOT dep_layer MATCHES "^[0-9]+$")
        message(FATAL_ERROR "${lib} uses ${dep}, which is no library of a fluxora_subsystem")
      endif()
      # Logic has no widgets: it declares no library of windows.
      get_property(dep_folder GLOBAL PROPERTY FLUXORA_FOLDER_${dep})
      if(NOT folder MATCHES "/ui$" AND dep_folder MATCHES "/ui$")
        message(FATAL_ERROR "${lib} (logic) uses ${dep}, a library of windows: logic declares "
                            "none")
      endif()
      if(NOT dep_layer LESS layer)
        message(FATAL_ERROR "${lib} (layer ${layer}) uses ${dep} (layer ${dep_layer}): a library "
                            "uses only libraries on a lower layer")
      endif()
      if(dep_layer GREATER highest)
        set(highest ${dep_layer})
      endif()
      list(APPEND quoted "\"${dep}\"")
    endforeach()
    math(EXPR lifted "${highest} + 1")
    if(NOT layer EQUAL lifted)
      message(FATAL_ERROR "${lib} is declared on layer ${layer}, but what it uses puts it on "
                          "layer ${lifted}")
    endif()
    # What it links: the declared libraries and the Qt and system libraries of its kind, no more.
    # (qt_add_resources adds its own object library to the interface.)
    get_property(links GLOBAL PROPERTY FLUXORA_LINKS_${lib})
    set(expected ${links} ${uses})
    list(SORT expected)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(linked ${lib} ${property})
      list(FILTER linked EXCLUDE REGEX "^${lib}_resources_[0-9]+$|TARGET_NAME:${lib}_resources_")
      list(SORT linked)
      if(NOT linked STREQUAL expected)
        set(stray ${linked})
        list(REMOVE_ITEM stray ${expected})
        set(missing ${expected})
        list(REMOVE_ITEM missing ${linked})
        list(JOIN stray ", " stray)
        list(JOIN missing ", " missing)
        message(FATAL_ERROR "${lib} links what its fluxora_subsystem does not declare "
                            "(${property}): linked beside it [${stray}], declared and not linked "
                            "[${missing}]; a library links only what it declares")
      endif()
    endforeach()
    list(JOIN quoted ", " quoted)
    list(APPEND json
         "    \"${lib}\": {\"folder\": \"${folder}\", \"layer\": ${layer}, \"uses\": [${quoted}]}")
  endforeach()
  # A subsystem folder builds its two libraries and nothing else that objects go into: a library
  # of its own beside them (an OBJECT library whose objects another takes, say) would carry code
  # past every declaration. Qt's resources are the one library made for them.
  set(folders "")
  foreach(lib IN LISTS libs)
    get_property(folder GLOBAL PROPERTY FLUXORA_FOLDER_${lib})
    string(REGEX REPLACE "/ui$" "" folder "${folder}")
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "LIBRARY$" AND NOT target IN_LIST libs
         AND NOT target MATCHES "_resources_[0-9]+$")
        message(FATAL_ERROR "${folder}/ builds ${target} (${type}), which no fluxora_subsystem "
                            "declares: a folder's code goes into its declared libraries only")
      endif()
    endforeach()
  endforeach()
  get_property(headers GLOBAL PROPERTY FLUXORA_PRIVATE_HEADERS)
  set(private "")
  foreach(header IN LISTS headers)
    get_property(readers GLOBAL PROPERTY FLUXORA_READERS_${header})
    list(TRANSFORM readers REPLACE "(.+)" "\"\\1\"")
    list(JOIN readers ", " readers)
    list(APPEND private "    \"${header}\": [${readers}]")
  endforeach()
  string(REPLACE ";" ",\n" json "${json}")
  string(REPLACE ";" ",\n" private "${private}")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fluxora_libraries.json CONTENT
"{
  \"source_dir\": \"${CMAKE_SOURCE_DIR}\",
  \"libraries\": {
${json}
  },
  \"private_headers\": {
${private}
  }
}
" @ONLY)
endfunction()

# The modules (MODULE libraries in bin/) that a library's code loads by name at run time:
#
#   fluxora_loads(cond ptx2lib)
#
# Whatever links that library, the program or a test program, needs them built beside it.
function(fluxora_loads lib)
  set_property(GLOBAL APPEND PROPERTY FLUXORA_LOADS_${lib} ${ARGN})
endfunction()

# Makes `target` depend on the modules that the libraries `libs`, and every library they declare
# they use, load.
function(fluxora_depend_on_loaded_modules target)
  set(todo ${ARGN})
  set(seen "")
  set(modules "")
  while(todo)
    list(POP_FRONT todo lib)
    if(lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_property(loads GLOBAL PROPERTY FLUXORA_LOADS_${lib})
    list(APPEND modules ${loads})
    get_property(uses GLOBAL PROPERTY FLUXORA_USES_${lib})
    list(APPEND todo ${uses})
  endwhile()
  list(REMOVE_DUPLICATES modules)
  foreach(module IN LISTS modules)
    if(TARGET ${module})
      add_dependencies(${target} ${module})
    endif()
  endforeach()
endfunction()

# The program: the main window and start-up, which pull in every subsystem they wire.
function(fluxora_program)
  add_executable(fxqtr200 ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(fxqtr200 PRIVATE app_ui app)
  set_target_properties(fxqtr200 PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  fluxora_depend_on_loaded_modules(fxqtr200 app_ui app)
endfunction()
