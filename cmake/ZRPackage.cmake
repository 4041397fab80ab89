# What a host program needs to build against the staged installation: the
# public C headers in include/ and the CMake packages ZRKit, ZRCore2D and
# ZRPyScript in lib/cmake/<Name>/. The configurations are written by hand
# rather than exported, as the libraries' include directories are source
# paths; they find everything from their own place, so a copied stage works.
include(CMakePackageConfigHelpers)

set(ZR_INCLUDE_DIR include)
set(ZR_PACKAGE_DIR lib/cmake)
set(ZR_PACKAGE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/package)

install(FILES ${PROJECT_SOURCE_DIR}/core2d/include/ZRCore2D.h
              ${PROJECT_SOURCE_DIR}/pyscript/include/ZRPyScript.h
        DESTINATION ${ZR_INCLUDE_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/contracts/include/ DESTINATION ${ZR_INCLUDE_DIR}
        FILES_MATCHING PATTERN "*.h")

# zr_install_package(<Name> [LINK <targets...>] [RUNTIME <targets...>])
# Writes <Name>Config.cmake and its version file into lib/cmake/<Name>/:
# ZRKit from its own template, a library built on the kit as the imported
# target <Name>::<Name> from ZRLibraryConfig.cmake.in, with the LINK and
# RUNTIME lists of zrkit_import_library (ZRKitConfig.cmake.in).
function(zr_install_package name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK;RUNTIME")
  set(template ${ZR_PACKAGE_SOURCE_DIR}/ZRLibraryConfig.cmake.in)
  if(name STREQUAL "ZRKit")
    set(template ${ZR_PACKAGE_SOURCE_DIR}/ZRKitConfig.cmake.in)
  endif()
  set(ZR_PACKAGE ${name})
  set(ZR_PACKAGE_IMPORT_ARGS)
  foreach(keyword LINK RUNTIME)
    if(arg_${keyword})
      list(JOIN arg_${keyword} " " targets)
      string(APPEND ZR_PACKAGE_IMPORT_ARGS " ${keyword} ${targets}")
    endif()
  endforeach()
  set(config ${CMAKE_BINARY_DIR}/package/${name}Config.cmake)
  set(version ${CMAKE_BINARY_DIR}/package/${name}ConfigVersion.cmake)
  configure_package_config_file(${template} ${config}
    INSTALL_DESTINATION ${ZR_PACKAGE_DIR}/${name}
    PATH_VARS ZR_INCLUDE_DIR ZR_APP_DIR)
  write_basic_package_version_file(${version} VERSION ${PROJECT_VERSION}
                                   COMPATIBILITY SameMajorVersion)
  install(FILES ${config} ${version} DESTINATION ${ZR_PACKAGE_DIR}/${name})
endfunction()

zr_install_package(ZRKit)
# Filters are ZRBase handles and take ZRCImg images; the utilities library is
# loaded by ZRCore2D alone.
zr_install_package(ZRCore2D LINK ZRKit::ZRBase ZRKit::ZRCImg RUNTIME ZRKit::ZRCUtilities)
# Errors are read back from ZRBase's store and objects released through it.
zr_install_package(ZRPyScript LINK ZRKit::ZRBase)

# Installs this build, builds a host outside the tree against it and runs
# the host. Instrumented builds are left out: a host built without the
# sanitizer runtimes cannot load their libraries.
if(NOT ZR_SANITIZE AND NOT ZR_BUILD_FUZZ)
  add_test(NAME package_host_test
    COMMAND ${CMAKE_COMMAND}
            -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DSCRATCH=${CMAKE_BINARY_DIR}/package/host_test
            -DHOST_SOURCE=${ZR_PACKAGE_SOURCE_DIR}/tests/host
            -DGENERATOR=${CMAKE_GENERATOR}
            -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
            -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
            -P ${ZR_PACKAGE_SOURCE_DIR}/tests/host_package_test.cmake)
  set_tests_properties(package_host_test PROPERTIES LABELS package TIMEOUT 300)
endif()
