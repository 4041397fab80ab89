# cmake -DBUILD_DIR=... -DSCRATCH=... -DHOST_SOURCE=... -DGENERATOR=...
#       -DMAKE_PROGRAM=... -DCXX_COMPILER=... -P host_package_test.cmake
# Installs the build into a scratch prefix, moves the installation elsewhere
# (the packages must not remember where they were installed), builds the host
# project against it with the same generator and compiler, and runs the host
# without LD_LIBRARY_PATH, so only the host's RPATH finds the libraries.
foreach(var BUILD_DIR SCRATCH HOST_SOURCE GENERATOR MAKE_PROGRAM CXX_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "host package test: ${var} not given")
  endif()
endforeach()

set(installed ${SCRATCH}/installed)
set(stage ${SCRATCH}/stage)
set(host_build ${SCRATCH}/host-build)
set(no_python ${SCRATCH}/empty-path)

# run(<what> <command...>): runs the command, fails the test with its output.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "host package test: ${what} failed (${result}); "
                        "left in ${SCRATCH} for a look:\n${output}")
  endif()
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH} ${no_python})

run("installing ${BUILD_DIR} into ${installed}"
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${installed})
file(RENAME ${installed} ${stage})

run("configuring the host against ${stage}"
    ${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${host_build} -G ${GENERATOR}
    -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror" -DCMAKE_NO_SYSTEM_FROM_IMPORTED=ON
    -DCMAKE_PREFIX_PATH=${stage})

# Found in the moved installation, not in another one on the machine.
foreach(package ZRKit ZRCore2D ZRPyScript)
  file(STRINGS ${host_build}/CMakeCache.txt entry REGEX "^${package}_DIR:")
  string(REGEX REPLACE "^[^=]*=" "" dir "${entry}")
  cmake_path(IS_PREFIX stage "${dir}" NORMALIZE inside)
  if(NOT entry OR NOT inside)
    message(FATAL_ERROR "host package test: ${package} was found in \"${dir}\", not in ${stage}")
  endif()
endforeach()

run("building the host" ${CMAKE_COMMAND} --build ${host_build})

run("running the host (no LD_LIBRARY_PATH, no Python on PATH)"
    ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH --unset=PYENV_ROOT PATH=${no_python}
    ${host_build}/host)

file(REMOVE_RECURSE ${SCRATCH})
