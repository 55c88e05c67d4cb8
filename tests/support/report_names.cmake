# In a sanitizer build (KELVARA_TEST_REPORTS, which scripts/asan-build.sh sets) every test writes
# its sanitizer reports, and those of the programs it starts, to a folder of its own:
# <KELVARA_TEST_REPORTS>/<test>/report.<program>.<process>, the test's name with each character
# outside A-Z a-z 0-9 . _ + - written %XX (scripts/sanitizer-reports.sh reads it back). Read when
# the build is configured, and by CTest for the cases GoogleTest lists when the tests are read.

# The test's ENVIRONMENT_MODIFICATION: the sanitizers take the last log_path they are given.
function(kelvara_report_environment reports test out)
  set(folder "${test}")
  if(NOT test MATCHES "^[A-Za-z0-9._+-]+$")
    set(folder "")
    string(LENGTH "${test}" length)
    math(EXPR last "${length} - 1")
    foreach(i RANGE ${last})
      string(SUBSTRING "${test}" ${i} 1 c)
      if(c MATCHES "^[A-Za-z0-9._+-]$")
        string(APPEND folder "${c}")
      else()
        string(HEX "${c}" hex)
        string(TOUPPER "${hex}" hex)
        string(APPEND folder "%${hex}")
      endif()
    endforeach()
  endif()
  set(path "${reports}/${folder}/report")
  set(${out} "ASAN_OPTIONS=string_append::log_path=${path}"
             "UBSAN_OPTIONS=string_append::log_path=${path}" PARENT_SCOPE)
endfunction()

# kelvara_name_reports(<reports folder> <test>...): for the tests CTest has read so far (CTest
# replaces the property: the listed cases set no ENVIRONMENT_MODIFICATION of their own).
function(kelvara_name_reports reports)
  foreach(test IN LISTS ARGN)
    kelvara_report_environment("${reports}" "${test}" environment)
    set_tests_properties("${test}" PROPERTIES ENVIRONMENT_MODIFICATION "${environment}")
  endforeach()
endfunction()

# kelvara_name_test_reports(): names the reports of every test that the calling folder adds with
# add_test, once the folder is read to its end. kelvara_add_gtest calls it; a folder of tests
# without a GoogleTest program calls it itself.
function(kelvara_name_test_reports)
  get_property(named DIRECTORY PROPERTY KELVARA_REPORTS_NAMED)
  if(KELVARA_TEST_REPORTS AND NOT named)
    set_property(DIRECTORY PROPERTY KELVARA_REPORTS_NAMED TRUE)
    cmake_language(DEFER CALL kelvara_name_added_tests)
  endif()
endfunction()

function(kelvara_name_added_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    kelvara_report_environment("${KELVARA_TEST_REPORTS}" "${test}" environment)
    set_property(TEST "${test}" APPEND PROPERTY ENVIRONMENT_MODIFICATION ${environment})
  endforeach()
endfunction()

# A folder that adds tests but never names their reports fails the configuration.
function(kelvara_check_reports_named dir)
  get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
  get_property(named DIRECTORY ${dir} PROPERTY KELVARA_REPORTS_NAMED)
  if(tests AND NOT named)
    message(FATAL_ERROR "${dir} adds tests (${tests}) without naming their sanitizer reports: "
                        "call kelvara_name_test_reports() there")
  endif()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    kelvara_check_reports_named(${child})
  endforeach()
endfunction()
