# The report folder's sources reach the suite's libraries through
# korvane_suite_sources(). korvane-report (declared in apps/, which CMake
# visits after this folder) opens the per-user default image when no
# --device is given, so it also needs the image generator.
function(korvane_report_link_default_image)
  if(TARGET korvane-report)
    target_link_libraries(korvane-report PRIVATE korvane_imagegen)
    if(EXISTS ${PROJECT_SOURCE_DIR}/tools/imagegen/default_image.cpp)
      target_compile_definitions(korvane-report PRIVATE KORVANE_HAVE_DEFAULT_IMAGE=1)
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL korvane_report_link_default_image)
