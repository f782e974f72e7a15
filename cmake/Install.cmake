# What `cmake --install` puts under its prefix: the four shared libraries, the public
# headers and the CMake package eqnKit, so that a host finds the toolkit with
# find_package(eqnKit CONFIG REQUIRED) and links eqnKit::simHost and eqnKit::eqnKit. Each
# installed library finds the libraries it needs beside it ($ORIGIN), never in the build
# tree; a host linked to them gets their folder as its run path from CMake.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(EQNKIT_INSTALLED_LIBRARIES coreLib matrix eqnKit simHost)
set_target_properties(${EQNKIT_INSTALLED_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(matrix PROPERTIES EXPORT_NAME Matrix)

# The libraries of a sanitized build call the sanitizer runtimes, which must be the first
# libraries of the host's process: every host links with the same flags, and compiles with
# them, so that inline code of the public headers checks what the libraries check.
if(EQNKIT_SANITIZE)
  foreach(lib IN LISTS EQNKIT_INSTALLED_LIBRARIES)
    target_compile_options(${lib} INTERFACE ${EQNKIT_SANITIZE_FLAGS})
    target_compile_definitions(${lib} INTERFACE _GLIBCXX_SANITIZE_VECTOR)
    target_link_options(${lib} INTERFACE -fsanitize=address,undefined)
  endforeach()
endif()

install(TARGETS ${EQNKIT_INSTALLED_LIBRARIES} EXPORT eqnKitTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(EQNKIT_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/eqnKit)
install(EXPORT eqnKitTargets NAMESPACE eqnKit:: DESTINATION ${EQNKIT_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/eqnKitConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/eqnKitConfig.cmake INSTALL_DESTINATION ${EQNKIT_PACKAGE_DIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/eqnKitConfig.cmake DESTINATION ${EQNKIT_PACKAGE_DIR})
