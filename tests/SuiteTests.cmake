# Run after a test executable links (cmake -P): writes OUT, a file ctest
# includes, with one ctest entry per test suite of EXE that FILTER selects.
# Each entry, "NAME.Suite", runs the suite's tests in one process.
#
# One process per suite rather than per test: starting a test process (Qt,
# libvips and their libraries, and under the sanitizers their start-up and the
# leak check at exit) costs more than most tests, and a suite's tests share
# their fixtures by design. Suites stay apart, so what one leaves behind in
# the process (a loaded recogniser, a running worker) cannot reach another.
#
# Variables: EXE, NAME (the executable's target), FILTER (a GoogleTest
# filter), LABELS (separated by commas), ENV (one VAR=value), OUT.
execute_process(COMMAND "${EXE}" --gtest_list_tests "--gtest_filter=${FILTER}"
  TIMEOUT 60 RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} could not list its tests (${result}):\n${errors}")
endif()

# Only the names matter: the comments after them (type and value parameters)
# go, and so do the characters that would split or group a CMake list.
string(REGEX REPLACE "[][;]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set("tests_${suite}" "")
  elseif(line MATCHES "^  ([^ ]+)$")
    list(APPEND "tests_${suite}" "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

string(REPLACE "," ";" labels "${LABELS}")
set(content "")
foreach(suite IN LISTS suites)
  list(JOIN "tests_${suite}" ":" tests)
  set(test "${NAME}.${suite}")
  # A run where nothing failed but a test skipped exits with 77 (the tests'
  # main): the entry is then reported skipped, never passed.
  string(APPEND content
    "add_test([==[${test}]==] [==[${EXE}]==] [==[--gtest_filter=${tests}]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES LABELS [==[${labels}]==] ENVIRONMENT [==[${ENV}]==]"
    " SKIP_RETURN_CODE 77)\n")
endforeach()
file(WRITE "${OUT}" "${content}")
