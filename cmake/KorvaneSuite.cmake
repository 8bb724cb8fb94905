# The suite's two libraries and how a folder adds its files to them.
#
# korvane_core: the logic of all subsystems. It has no wx on its include
#               path, so a logic file that includes a wx header fails to
#               build instead of moving silently into the UI library.
# korvane_ui:   the wx windows. An OBJECT library, so the static
#               registrations of pages and templates reach every program.
add_library(korvane_core STATIC)
target_include_directories(korvane_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(korvane_core PUBLIC korvane_platform)

if(KORVANE_GUI)
  add_library(korvane_ui OBJECT)
  target_link_libraries(korvane_ui PUBLIC korvane_core korvane_wx)
endif()

# korvane_suite_sources([UI name...]) adds the .cpp files of the calling
# folder. A file is a UI file when its name ends in _page, _dialog, _dlg,
# _sheet, _ctrl or _wx, or when the folder names it after UI; every other
# file is logic.
function(korvane_suite_sources)
  cmake_parse_arguments(_arg "" "" "UI" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(src IN LISTS _srcs)
    get_filename_component(_name ${src} NAME_WE)
    if(_name MATCHES "_(page|dialog|dlg|sheet|ctrl|wx)$" OR _name IN_LIST _arg_UI)
      if(KORVANE_GUI)
        target_sources(korvane_ui PRIVATE ${src})
      endif()
    else()
      target_sources(korvane_core PRIVATE ${src})
    endif()
  endforeach()
endfunction()
