# One static library per source folder (SUBDIRS adds sub-folders of the same
# layer); sources are globbed so that adding a file needs no edit here.
function(sq_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA;SUBDIRS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  foreach(_sub IN LISTS ARG_SUBDIRS)
    file(GLOB _more CONFIGURE_DEPENDS ${dir}/${_sub}/*.cpp ${dir}/${_sub}/*.c)
    list(APPEND _src ${_more})
  endforeach()
  list(APPEND _src ${ARG_EXTRA})
  if(NOT _src)
    set(_src ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  # The folders whose files (headers included) belong to the library, for the
  # layering check (sq_write_library_graph).
  set(_folders ${dir})
  foreach(_sub IN LISTS ARG_SUBDIRS)
    list(APPEND _folders ${dir}/${_sub})
  endforeach()
  set_target_properties(${name} PROPERTIES SQ_FOLDERS "${_folders}")
endfunction()

# Writes the library graph of the targets defined in the current folder (src/)
# to OUTPUT when the build is generated, one line per target:
#   target|its folders|the targets it links|the targets it passes on to its users
# The links are CMake's own, as the build sees them once every CMakeLists.txt
# has run; scripts/check-layers.sh reads the file. A target made outside
# sq_library owns the folders of its sources.
function(sq_write_library_graph output)
  get_property(_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  set(_text "")
  foreach(_t IN LISTS _targets)
    get_target_property(_folders ${_t} SQ_FOLDERS)
    if(NOT _folders)
      set(_folders "")
      get_target_property(_sources ${_t} SOURCES)
      foreach(_file IN LISTS _sources)
        get_filename_component(_file ${_file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        get_filename_component(_dir ${_file} DIRECTORY)
        file(RELATIVE_PATH _dir ${CMAKE_CURRENT_SOURCE_DIR} ${_dir})
        if(_dir STREQUAL "")
          set(_dir ".")
        endif()
        list(APPEND _folders ${_dir})
      endforeach()
      list(REMOVE_DUPLICATES _folders)
    endif()
    string(JOIN " " _folders ${_folders})
    string(APPEND _text "${_t}|${_folders}"
      "|$<JOIN:$<TARGET_PROPERTY:${_t},LINK_LIBRARIES>, >"
      "|$<JOIN:$<TARGET_PROPERTY:${_t},INTERFACE_LINK_LIBRARIES>, >\n")
  endforeach()
  file(GENERATE OUTPUT ${output} CONTENT "${_text}")
endfunction()

# One GoogleTest program per tested folder.
function(sq_tests name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} sq_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  sq_test_compile(${name})
  sq_sanitizer_program(${name})
  sq_suite_tests(${name})
endfunction()

# How test programs are compiled: their common headers parsed once for all of
# them, their own code at a light optimisation.
function(sq_test_compile name)
  sq_test_flags(${name})
  # Test files are small and share their headers: sixteen to a batch parse
  # those headers half as often (scripts/check-unity-names.py keeps every pair
  # of a program's files free of clashing file-local names).
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
  if(SQ_PRECOMPILED_HEADERS)
    # One precompiled header serves every test program (the header's own
    # target, sq_test_headers): made once a program, it cost each of some
    # thirty programs a compile as dear as a big test file. It is only used
    # where the program's flags and definitions match it, so every program
    # defines _REENTRANT as SDL's flags do for most of them; GCC's
    # -Winvalid-pch warns of a mismatch (the header is then read as text).
    if(NOT TARGET sq_test_headers)
      add_library(sq_test_headers OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
      target_link_libraries(sq_test_headers PRIVATE GTest::gtest GTest::gmock)
      sq_test_flags(sq_test_headers)
      target_precompile_headers(sq_test_headers PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory>
        <functional> <map> <algorithm> <filesystem>)
    endif()
    target_precompile_headers(${name} REUSE_FROM sq_test_headers)
  endif()
endfunction()

# The compile flags of the test programs' own code (and of their shared
# precompiled header, which must match them).
function(sq_test_flags name)
  # Test code itself needs no speed (the game's code it calls is built
  # optimised in its libraries); -Og compiles it in two thirds of the time.
  # Under the sanitizers the test code is left unoptimised: instrumented at
  # -O1 it took twice the compile time, while the tests spend their time in
  # the libraries' -O1 code.
  if(SQ_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  else()
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
  endif()
  target_compile_definitions(${name} PRIVATE _REENTRANT)
endfunction()

# CTest runs each GoogleTest suite of the program as one test, listed when the
# tests run (cmake/SuiteTests.cmake says why).
function(sq_suite_tests name)
  set(_include "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  string(REGEX REPLACE "^tests_" "" _short ${name})
  file(GENERATE OUTPUT "${_include}" CONTENT
"set(SQ_SUITE_PROGRAM [==[$<TARGET_FILE:${name}>]==])
set(SQ_SUITE_PREFIX [==[${_short}]==])
set(SQ_SUITE_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(SQ_SUITE_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(SQ_SUITE_ENV [==[SQ_SOURCE_DIR=${PROJECT_SOURCE_DIR};SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null]==])
set(SQ_SUITE_SLOW [==[$<TARGET_PROPERTY:${name},SQ_SLOW_SUITES>]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/SuiteTests.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()

# Suites whose tests each start a game of their own: CTest runs each of their
# tests apart and starts them first, so that none holds the end of the run.
function(sq_slow_suites name)
  set_property(TARGET ${name} APPEND PROPERTY SQ_SLOW_SUITES ${ARGN})
endfunction()

function(sq_bench name src)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${src})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  # Each benchmark also runs once as a test (label "bench"), every row on one
  # iteration and the fixed counts cut down (SQ_BENCH_SMOKE), so that a broken
  # one fails the run; the figures themselves mean nothing there. The
  # sanitizer build makes no benchmarks, so only the plain build runs them.
  if(SQ_TESTS)
    add_test(NAME bench.${name} COMMAND ${name} --benchmark_min_time=0)
    set_tests_properties(bench.${name} PROPERTIES LABELS bench
      ENVIRONMENT "SQ_BENCH_SMOKE=1;SQ_SOURCE_DIR=${PROJECT_SOURCE_DIR};SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null")
  endif()
endfunction()

# What one benchmark needs beyond sq_bench's: LIBS to link; SOURCE_DIR sets
# SQ_SOURCE_DIR for those that bake the demo level or read data from the
# source tree; ITEM_FIXTURES adds the items tests' small item set (and
# SQ_SOURCE_DIR). Nothing when the benchmark is not built.
function(sq_bench_uses name)
  cmake_parse_arguments(ARG "SOURCE_DIR;ITEM_FIXTURES" "" "LIBS" ${ARGN})
  if(NOT TARGET ${name})
    return()
  endif()
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
  if(ARG_ITEM_FIXTURES)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/items/ItemFixtures.cpp)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
  if(ARG_SOURCE_DIR OR ARG_ITEM_FIXTURES)
    target_compile_definitions(${name} PRIVATE SQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

function(sq_fuzz name src)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT SQ_FUZZ)
    return()
  endif()
  add_executable(${name} ${src})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
