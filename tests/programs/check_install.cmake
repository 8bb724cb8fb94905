# Installs the build tree into a fresh prefix and checks that exactly the
# expected files land there and that they work:
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -DVERSION=...
#         -DPROGRAMS=a,b -DDESKTOP_APPS=a -DDOC_DIR=share/doc/x [-DVALIDATE=desktop-file-validate]
#         -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
# Lists come with commas: add_test() would split them at semicolons.
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
string(REPLACE "," ";" DESKTOP_APPS "${DESKTOP_APPS}")

set(failures)
macro(fail text)
  list(APPEND failures "${text}")
endmacro()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${err}")
endif()

# Every file the prefix should hold, relative to it.
set(expected)
foreach(program IN LISTS PROGRAMS)
  list(APPEND expected bin/${program})
endforeach()
foreach(app IN LISTS DESKTOP_APPS)
  list(APPEND expected share/applications/${app}.desktop
       share/icons/hicolor/scalable/apps/${app}.svg)
endforeach()
list(APPEND expected ${DOC_DIR}/README.md)
file(GLOB_RECURSE docs RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/*)
foreach(doc IN LISTS docs)
  list(APPEND expected ${DOC_DIR}/${doc})
endforeach()

file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
foreach(path IN LISTS expected)
  if(NOT path IN_LIST installed)
    fail("missing: ${path}")
  endif()
endforeach()
foreach(path IN LISTS installed)
  if(NOT path IN_LIST expected)
    fail("not expected: ${path}")
  endif()
endforeach()

# The installed programs run and name themselves, without a display.
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          ${PREFIX}/bin/${program} --version
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "${program} ${VERSION}\n")
    fail("${program} --version: exit ${rc}, \"${out}\" ${err}")
  endif()
endforeach()

# Each desktop entry starts an installed program and names an installed icon.
foreach(app IN LISTS DESKTOP_APPS)
  set(entry ${PREFIX}/share/applications/${app}.desktop)
  if(NOT EXISTS ${entry})
    continue()
  endif()
  file(STRINGS ${entry} lines)
  foreach(key IN ITEMS Type Name Exec Icon)
    set(${key})
    foreach(line IN LISTS lines)
      if(line MATCHES "^${key}=(.*)$")
        set(${key} ${CMAKE_MATCH_1})
        break()
      endif()
    endforeach()
  endforeach()
  if(NOT Type STREQUAL "Application" OR Name STREQUAL "" OR Exec STREQUAL "")
    fail("${app}.desktop: Type=${Type} Name=${Name} Exec=${Exec}")
    continue()
  endif()
  separate_arguments(exec UNIX_COMMAND "${Exec}")
  list(GET exec 0 command)
  if(NOT command IN_LIST PROGRAMS)
    fail("${app}.desktop: Exec=${Exec} is not an installed program")
  endif()
  set(icon ${PREFIX}/share/icons/hicolor/scalable/apps/${Icon}.svg)
  if(NOT EXISTS ${icon})
    fail("${app}.desktop: Icon=${Icon} is not an installed icon")
  else()
    file(READ ${icon} svg)
    if(NOT svg MATCHES "<svg [^>]*viewBox=")
      fail("${Icon}.svg is not a scalable SVG picture")
    endif()
  endif()
  if(VALIDATE)
    execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
      fail("desktop-file-validate ${app}.desktop: ${out}")
    endif()
  endif()
endforeach()

# The docs are the tree's own, byte for byte.
foreach(doc IN ITEMS README.md ${docs})
  if(EXISTS ${PREFIX}/${DOC_DIR}/${doc})
    file(SHA256 ${SOURCE_DIR}/${doc} want)
    file(SHA256 ${PREFIX}/${DOC_DIR}/${doc} got)
    if(NOT want STREQUAL got)
      fail("${DOC_DIR}/${doc} differs from the tree's ${doc}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "install check failed:\n  ${text}")
endif()
list(LENGTH installed count)
message(STATUS "installed ${count} files under ${PREFIX}, all as expected")
