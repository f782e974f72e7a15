# The installed toolkit as a host meets it, run by CTest through `cmake -P`: installs the
# build tree BUILD_DIR into PREFIX, configures and builds the host of HOST_SOURCE in
# HOST_BUILD against PREFIX alone (CXX_COMPILER, BUILD_TYPE, GENERATOR as the build's), checks
# that the host and the installed libraries find their libraries through PREFIX or beside
# themselves and never through the build tree, and runs the host on MODEL.
foreach(var BUILD_DIR PREFIX HOST_SOURCE HOST_BUILD CXX_COMPILER BUILD_TYPE GENERATOR MODEL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not given")
  endif()
endforeach()

# The host sees no library path: only the run paths of its files lead to the libraries.
unset(ENV{LD_LIBRARY_PATH})
file(REMOVE_RECURSE ${PREFIX} ${HOST_BUILD})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --config ${BUILD_TYPE}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${HOST_BUILD} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${PREFIX}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  OUTPUT_VARIABLE configured COMMAND_ERROR_IS_FATAL ANY)
string(FIND "${configured}" "eqnKit package: ${PREFIX}/" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the host found another eqnKit package than the one installed:\n${configured}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${HOST_BUILD} --config ${BUILD_TYPE}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# Every run path entry of the host and of the installed libraries is the libraries' own
# folder or a folder of the prefix.
file(GLOB_RECURSE installed ${PREFIX}/*.so)
find_program(READELF readelf)
if(READELF)
  foreach(file IN LISTS installed ITEMS ${HOST_BUILD}/stepHost)
    execute_process(COMMAND ${READELF} -d ${file} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "R(UN)?PATH\\)[^[]*\\[[^]]*\\]" paths "${dynamic}")
    foreach(entry IN LISTS paths)
      string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" list "${entry}")
      string(REPLACE ":" ";" list "${list}")
      foreach(path IN LISTS list)
        string(FIND "${path}" "${PREFIX}/" inPrefix)
        if(NOT path STREQUAL "$ORIGIN" AND NOT inPrefix EQUAL 0)
          message(FATAL_ERROR "${file} runs with a path outside the installed tree: ${path}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endif()

execute_process(COMMAND ${HOST_BUILD}/stepHost ${MODEL} 100 20
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "the host ended with ${result}:\n${output}${errors}")
endif()
# The sensor's model (examples/models/massSpring.txt) at t = 1, as the Python host steps it.
if(NOT output MATCHES "x +v +F +y\n +1\\.000 +0\\.6290[0-9]+ ")
  message(FATAL_ERROR "the host printed:\n${output}")
endif()
message(STATUS "${output}")
