# ZR_LOOPBACK_NAMESPACE: a LAUNCHER (zr_add_gtest) or command prefix that
# runs a test in a network namespace of its own that holds only loopback, up:
# the cameras it starts and its discoveries stay on the machine and apart
# from other tests' (root needed, as in CI).
set(ZR_LOOPBACK_NAMESPACE unshare -n sh -c "ip link set lo up && exec \"$@\"" sh)

# zr_add_gtest(NAME <name> SOURCES <files...> [LIBS <targets...>]
#              [LABELS <labels...>] [ENV <VAR=value...>] [DISCOVER]
#              [LAUNCHER <command...>])
# Builds a GoogleTest executable into <build>/tests and registers it as one
# ctest entry, or with DISCOVER each of its cases as an entry of its own
# ("<name>.<Suite>.<Case>", run in a fresh process). Label "threads" marks
# suites that also run under ThreadSanitizer, label "gui" suites that need Qt
# (left out of sanitizer builds). A LAUNCHER command (one entry only) runs
# the executable, e.g. scripts/system-python.sh for Debian's Python.
function(zr_add_gtest)
  cmake_parse_arguments(T "DISCOVER" "NAME" "SOURCES;LIBS;LABELS;ENV;LAUNCHER" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    ZR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZR_BUILD_DIR="${CMAKE_BINARY_DIR}"
    ZR_APP_DIR="${CMAKE_BINARY_DIR}/Applications"
    ZR_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(T_DISCOVER AND T_LAUNCHER)
    message(FATAL_ERROR "zr_add_gtest(${T_NAME}): LAUNCHER needs one entry, not DISCOVER")
  endif()
  if(NOT T_DISCOVER)
    add_test(NAME ${T_NAME} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${T_NAME}> --gtest_color=no)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${T_ENV}" TIMEOUT 900)
    return()
  endif()
  # gtest_discover_tests hands its PROPERTIES on as one flat list, which
  # would split several labels or variables into properties of their own.
  # The cases get theirs from a script ctest reads after the discovered list.
  gtest_discover_tests(${T_NAME} TEST_PREFIX ${T_NAME}. EXTRA_ARGS --gtest_color=no
                       DISCOVERY_TIMEOUT 60 TEST_LIST ${T_NAME}_CASES)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_case_properties.cmake)
  file(WRITE ${script}
    "if(DEFINED ${T_NAME}_CASES)\n"
    "  set_tests_properties(\${${T_NAME}_CASES} PROPERTIES\n"
    "    LABELS [==[${T_LABELS}]==] ENVIRONMENT [==[${T_ENV}]==] TIMEOUT 900)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# zr_add_bench(NAME <name> SOURCES <files...> [LIBS <targets...>])
function(zr_add_bench)
  if(NOT ZR_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# zr_install_program(<target>) / zr_install_library(<target>): into the staged
# installation's "Applications" folder, beside each other.
function(zr_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${ZR_APP_DIR})
endfunction()
function(zr_install_library target)
  install(TARGETS ${target} LIBRARY DESTINATION ${ZR_APP_DIR} RUNTIME DESTINATION ${ZR_APP_DIR})
endfunction()

# zr_add_fuzzer(NAME <fuzz_x> SOURCES <files...> [LIBS <targets...>]
#               [CORPUS <seed dir>] [DICT <file>] [RUNS <n>])
# Only with ZR_BUILD_FUZZ: builds a libFuzzer executable into <build>/fuzz,
# adds it to the custom target "fuzzers" and registers a brief ctest run
# (label "fuzz"): <n> runs over the seeds into a fresh scratch corpus, so the
# source tree is never written.
function(zr_add_fuzzer)
  if(NOT ZR_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "NAME;CORPUS;DICT;RUNS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/fuzz)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${F_NAME})

  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  set(scratch ${CMAKE_BINARY_DIR}/fuzz/${F_NAME}.scratch)
  set(options -runs=${F_RUNS} -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/${F_NAME}- -print_final_stats=1)
  if(F_DICT)
    list(APPEND options -dict=${F_DICT})
  endif()
  add_test(NAME ${F_NAME}
    COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && shift && exec \"$@\""
            sh ${scratch} $<TARGET_FILE:${F_NAME}> ${options} ${scratch} ${F_CORPUS})
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
endfunction()

# zr_pyenv_pythons(<out>): the "3.N" minor versions (3.8 and later) that
# pyenv has installed, ascending; the root from PYENV_ROOT, else from
# `pyenv root`. Empty without pyenv.
function(zr_pyenv_pythons out)
  set(root "$ENV{PYENV_ROOT}")
  if(NOT root)
    execute_process(COMMAND pyenv root OUTPUT_VARIABLE root OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
      set(root "")
    endif()
  endif()
  set(versions)
  if(root)
    file(GLOB folders LIST_DIRECTORIES true "${root}/versions/3.*")
    foreach(folder IN LISTS folders)
      get_filename_component(name ${folder} NAME)
      if(name MATCHES "^(3\\.[0-9]+)\\.[0-9]+$" AND NOT CMAKE_MATCH_1 VERSION_LESS 3.8)
        list(APPEND versions ${CMAKE_MATCH_1})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES versions)
    list(SORT versions COMPARE NATURAL)
  endif()
  set(${out} ${versions} PARENT_SCOPE)
endfunction()

# zr_add_module_parts(<part>...): a module's sub-folders "tests" always,
# "bench" with ZR_BUILD_BENCH, "fuzz" with ZR_BUILD_FUZZ.
macro(zr_add_module_parts)
  foreach(part ${ARGN})
    if(part STREQUAL "tests"
       OR (part STREQUAL "bench" AND ZR_BUILD_BENCH)
       OR (part STREQUAL "fuzz" AND ZR_BUILD_FUZZ))
      add_subdirectory(${part})
    endif()
  endforeach()
endmacro()

# zr_rasterise_icons(<pngs-var> <qrc-var> <name>:<width>:<height>...): the
# drawings icons/<name>.svg of the current folder, rasterised at build time
# into <build>/icons/<name>.png. <pngs-var> gets the files, <qrc-var> the
# resource entries that name them "<name>.png" (relative to the build folder).
function(zr_rasterise_icons pngs_var qrc_var)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
  set(pngs "")
  set(entries "")
  foreach(entry ${ARGN})
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 icon)
    list(GET entry 1 width)
    list(GET entry 2 height)
    set(svg ${CMAKE_CURRENT_SOURCE_DIR}/icons/${icon}.svg)
    set(png ${dir}/${icon}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${RSVG_CONVERT} -w ${width} -h ${height} -o ${png} ${svg}
      DEPENDS ${svg}
      COMMENT "Rasterising ${icon}.svg"
      VERBATIM)
    list(APPEND pngs ${png})
    string(APPEND entries "    <file alias=\"${icon}.png\">icons/${icon}.png</file>\n")
  endforeach()
  set(${pngs_var} ${pngs} PARENT_SCOPE)
  set(${qrc_var} ${entries} PARENT_SCOPE)
endfunction()
