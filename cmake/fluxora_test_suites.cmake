# Lists the test suites of a GoogleTest program and writes one CTest entry per suite into a
# CTest file: <prefix>.<Suite> runs `<program> --gtest_filter=<Suite>.*`. Run by ctest (through
# the folder's TEST_INCLUDE_FILES) whenever the program is newer than the file it wrote.
#
#   cmake -DPROGRAM=<path> -DPREFIX=<folder> -DCTEST_FILE=<file> -DTIMEOUT=<s>
#         -DENVIRONMENT=<a=b;c=d> -DWORKING_DIRECTORY=<dir> -P fluxora_test_suites.cmake
#
# A suite whose name a filter cannot select exactly gets an entry that fails, naming it.

foreach(var PROGRAM PREFIX CTEST_FILE TIMEOUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "fluxora_test_suites: ${var} is not set")
  endif()
endforeach()

function(_fx_quote out text)
  # A bracket argument holds anything but its own closing bracket.
  set(${out} "[==[${text}]==]" PARENT_SCOPE)
endfunction()

_fx_quote(q_program "${PROGRAM}")
set(content "")
execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT 120
  RESULT_VARIABLE result
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  string(REPLACE "\n" " " errors "${errors}")
  _fx_quote(q_reason "listing the tests of ${PROGRAM} failed (${result}): ${errors}")
  string(APPEND content
    "add_test(${PREFIX}.LISTING_FAILED ${CMAKE_COMMAND} -E echo ${q_reason})\n"
    "set_tests_properties(${PREFIX}.LISTING_FAILED PROPERTIES WILL_FAIL TRUE)\n")
  file(WRITE "${CTEST_FILE}" "${content}")
  return()
endif()

set(env_args "")
if(ENVIRONMENT)
  _fx_quote(q_env "${ENVIRONMENT}")
  set(env_args " ENVIRONMENT ${q_env}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ...");
  # test lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()

foreach(suite IN LISTS suites)
  set(name "${PREFIX}.${suite}")
  _fx_quote(q_name "${name}")
  # Characters a filter reads as patterns or separators would select other suites, or none.
  if(suite MATCHES "[*?:\\\\ ]" OR suite MATCHES "^-")
    _fx_quote(q_reason "a filter cannot select the suite ${suite}")
    string(APPEND content
      "add_test(${q_name} ${CMAKE_COMMAND} -E echo ${q_reason})\n"
      "set_tests_properties(${q_name} PROPERTIES WILL_FAIL TRUE)\n")
    continue()
  endif()
  _fx_quote(q_filter "--gtest_filter=${suite}.*")
  string(APPEND content "add_test(${q_name} ${q_program} ${q_filter})\n")
  string(APPEND content "set_tests_properties(${q_name} PROPERTIES TIMEOUT ${TIMEOUT}${env_args}")
  if(WORKING_DIRECTORY)
    _fx_quote(q_dir "${WORKING_DIRECTORY}")
    string(APPEND content " WORKING_DIRECTORY ${q_dir}")
  endif()
  string(APPEND content ")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
