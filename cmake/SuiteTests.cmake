# Run by CTest before the tests (a test folder's TEST_INCLUDE_FILES): one CTest
# test per GoogleTest suite of a test program, named "<program>:<suite>".
#
# A suite runs as one process. A test program's start is dear under the
# sanitizers (about 1.5 s of CPU for the shadow memory, the relocations and the
# leak check at exit), and a process per test spent most of the test run
# starting programs. The tests of a suite share a fixture and were written to
# follow each other; a leak anywhere in the suite still fails it at exit.
#
# The suites of SQ_SUITE_SLOW start a game in each of their tests: each of
# those tests runs apart, as "<program>:<suite>.<test>".
#
# Set by the including file: SQ_SUITE_PROGRAM, SQ_SUITE_PREFIX, SQ_SUITE_LIST
# (the cached add_test lines), SQ_SUITE_WORKDIR, SQ_SUITE_ENV, SQ_SUITE_SLOW.

# One CTest test: its name, its GoogleTest filter and its cost (CTest starts
# the dearest first).
macro(sq_suite_test name filter cost)
  string(APPEND _text
    "add_test([==[${name}]==] [==[${SQ_SUITE_PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${SQ_SUITE_WORKDIR}]==]"
    " ENVIRONMENT [==[${SQ_SUITE_ENV}]==] COST ${cost})\n")
endmacro()

if(NOT EXISTS "${SQ_SUITE_PROGRAM}")
  add_test("${SQ_SUITE_PREFIX}:NOT_BUILT" "${SQ_SUITE_PROGRAM}")
  return()
endif()

# The cached list names the slow suites it was made with on its first line.
set(_made_for "# slow suites: ${SQ_SUITE_SLOW}")
set(_cached "")
if(EXISTS "${SQ_SUITE_LIST}")
  file(STRINGS "${SQ_SUITE_LIST}" _cached LIMIT_COUNT 1)
endif()
if(NOT _cached STREQUAL _made_for OR "${SQ_SUITE_PROGRAM}" IS_NEWER_THAN "${SQ_SUITE_LIST}")
  execute_process(COMMAND "${SQ_SUITE_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${SQ_SUITE_WORKDIR}"
    OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _rc TIMEOUT 120)
  if(NOT _rc EQUAL 0)
    # A program that cannot list its tests fails as a test of its own, with
    # the listing's output, rather than silently running nothing.
    message(WARNING "${SQ_SUITE_PROGRAM} --gtest_list_tests failed (${_rc}): ${_errors}")
    file(REMOVE "${SQ_SUITE_LIST}")
    add_test("${SQ_SUITE_PREFIX}:LISTING" "${SQ_SUITE_PROGRAM}" --gtest_list_tests)
    return()
  endif()
  # Suite lines start in the first column and end their name with a dot;
  # test lines are indented (a parameter's value follows after a "#").
  string(REPLACE ";" "," _listing "${_listing}")
  string(REPLACE "\n" ";" _lines "${_listing}")
  set(_text "${_made_for}\n")
  set(_suite "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([A-Za-z0-9_/]+)\\.")
      set(_suite "${CMAKE_MATCH_1}")
      list(FIND SQ_SUITE_SLOW "${_suite}" _slow)
      if(_slow EQUAL -1)
        sq_suite_test("${SQ_SUITE_PREFIX}:${_suite}" "${_suite}.*" 0)
      endif()
    elseif(_line MATCHES "^  ([A-Za-z0-9_/]+)" AND NOT _slow EQUAL -1)
      sq_suite_test("${SQ_SUITE_PREFIX}:${_suite}.${CMAKE_MATCH_1}" "${_suite}.${CMAKE_MATCH_1}" 500)
    endif()
  endforeach()
  file(WRITE "${SQ_SUITE_LIST}" "${_text}")
endif()
include("${SQ_SUITE_LIST}")
