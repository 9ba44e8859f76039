# Run by CTest before the tests (a test folder's TEST_INCLUDE_FILES): one CTest
# test per GoogleTest suite of a test program, named "<program>:<suite>".
#
# A suite runs as one process. A test program's start is dear under the
# sanitizers (about 1.5 s of CPU for the shadow memory, the relocations and the
# leak check at exit), and a process per test spent most of the test run
# starting programs. The tests of a suite share a fixture and were written to
# follow each other; a leak anywhere in the suite still fails it at exit.
#
# Set by the including file: SQ_SUITE_PROGRAM, SQ_SUITE_PREFIX, SQ_SUITE_LIST
# (the cached add_test lines), SQ_SUITE_WORKDIR, SQ_SUITE_ENV.
if(NOT EXISTS "${SQ_SUITE_PROGRAM}")
  add_test("${SQ_SUITE_PREFIX}:NOT_BUILT" "${SQ_SUITE_PROGRAM}")
  return()
endif()

if(NOT EXISTS "${SQ_SUITE_LIST}" OR "${SQ_SUITE_PROGRAM}" IS_NEWER_THAN "${SQ_SUITE_LIST}")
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
  # test lines are indented.
  string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_/]+\\." _suites "${_listing}")
  set(_text "")
  foreach(_suite IN LISTS _suites)
    string(STRIP "${_suite}" _suite)
    string(REGEX REPLACE "\\.$" "" _suite "${_suite}")
    set(_name "${SQ_SUITE_PREFIX}:${_suite}")
    string(APPEND _text
      "add_test([==[${_name}]==] [==[${SQ_SUITE_PROGRAM}]==] [==[--gtest_filter=${_suite}.*]==])\n"
      "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${SQ_SUITE_WORKDIR}]==]"
      " ENVIRONMENT [==[${SQ_SUITE_ENV}]==])\n")
  endforeach()
  file(WRITE "${SQ_SUITE_LIST}" "${_text}")
endif()
include("${SQ_SUITE_LIST}")
