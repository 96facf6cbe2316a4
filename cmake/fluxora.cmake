# Build rules shared by every subsystem folder.
#
# A subsystem folder holds its logic in <folder>/*.cpp (Qt Core at most) and its windows in
# <folder>/ui/*.cpp. fluxora_subsystem() turns them into two static libraries, <name> and
# <name>_ui. Subsystems call each other freely, so the program and the tests link all of them
# as one rescanned group rather than keeping a strict order between folders.

# Qt modules that logic may use, and those that windows add.
set(FLUXORA_LOGIC_QT Qt6::Core Qt6::SerialPort Qt6::Network)
set(FLUXORA_UI_QT Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Svg)
if(TARGET QCustomPlotQt6::QCustomPlotQt6)
  list(APPEND FLUXORA_UI_QT QCustomPlotQt6::QCustomPlotQt6)
endif()
if(TARGET Qt6::DataVisualization)
  list(APPEND FLUXORA_UI_QT Qt6::DataVisualization)
endif()

set_property(GLOBAL PROPERTY FLUXORA_LOGIC_LIBS "")
set_property(GLOBAL PROPERTY FLUXORA_UI_LIBS "")

function(fluxora_subsystem name)
  cmake_parse_arguments(ARG "" "" "LIBS;UI_LIBS" ${ARGN})
  file(GLOB logic_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB logic_hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER logic_src EXCLUDE REGEX "/main\\.cpp$")
  if(logic_src)
    add_library(${name} STATIC ${logic_src} ${logic_hdr})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${FLUXORA_LOGIC_QT} ${ARG_LIBS})
    set_property(GLOBAL APPEND PROPERTY FLUXORA_LOGIC_LIBS ${name})
  endif()
  file(GLOB ui_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
  file(GLOB ui_hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
  file(GLOB ui_forms CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.ui)
  file(GLOB ui_res CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.qrc)
  if(ui_src)
    add_library(${name}_ui STATIC ${ui_src} ${ui_hdr} ${ui_forms} ${ui_res})
    target_include_directories(${name}_ui PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name}_ui PUBLIC ${FLUXORA_LOGIC_QT} ${FLUXORA_UI_QT} ${ARG_UI_LIBS})
    set_property(GLOBAL APPEND PROPERTY FLUXORA_UI_LIBS ${name}_ui)
  endif()
endfunction()

# All logic libraries as one link group (they may call each other in any direction).
function(fluxora_link_logic target)
  get_property(libs GLOBAL PROPERTY FLUXORA_LOGIC_LIBS)
  string(REPLACE ";" "," group "${libs}")
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${group}>" ${FLUXORA_LOGIC_QT})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# Logic and windows together.
function(fluxora_link_all target)
  get_property(logic GLOBAL PROPERTY FLUXORA_LOGIC_LIBS)
  get_property(ui GLOBAL PROPERTY FLUXORA_UI_LIBS)
  set(libs ${ui} ${logic})
  string(REPLACE ";" "," group "${libs}")
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${group}>" ${FLUXORA_LOGIC_QT} ${FLUXORA_UI_QT})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

function(fluxora_program)
  add_executable(fxqtr200 ${CMAKE_SOURCE_DIR}/app/main.cpp)
  fluxora_link_all(fxqtr200)
  set_target_properties(fxqtr200 PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
endfunction()
