# What `cmake --install` puts in a prefix: the engine library and renderer
# plug-ins in lib/, the public header in include/, the tools, the editor, the
# setup launcher and the sample game in bin/, a pkg-config file, a CMake
# package (find_package(kelvor) gives the target kelvor::kelvor) and the
# documentation. Programs find the libraries through their $ORIGIN run path,
# and the engine finds a plug-in named without a folder in its own lib/.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS kelvor EXPORT kelvorTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/engine/include/kelvor.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

foreach(plugin prism kelvor_headless)
  if(TARGET ${plugin})
    install(TARGETS ${plugin} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endforeach()

foreach(program kelvor-art kelvor-sound kelvor-map kelvor-mod kelvor-grp kelvor-con kelvor-demo kelvor-edit setup tarvik)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(EXPORT kelvorTargets NAMESPACE kelvor:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/kelvor)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/kelvorConfig.cmake.in
  ${CMAKE_BINARY_DIR}/kelvorConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/kelvor)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/kelvorConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/kelvorConfig.cmake ${CMAKE_BINARY_DIR}/kelvorConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/kelvor)

# The pkg-config file finds the prefix from its own place, so the SDK works
# wherever `cmake --install --prefix` put it.
file(RELATIVE_PATH KELVOR_PC_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" KELVOR_PC_PREFIX "${KELVOR_PC_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/kelvor.pc.in ${CMAKE_BINARY_DIR}/kelvor.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kelvor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)
