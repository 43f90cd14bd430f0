# Adds every immediate subdirectory of the current source directory that has a
# CMakeLists.txt, so each area can own its own build file.
macro(kelvor_add_child_directories)
  file(GLOB _kelvor_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _kelvor_children)
  foreach(_child IN LISTS _kelvor_children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
