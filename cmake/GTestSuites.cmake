# Declares a GoogleTest program's tests to ctest one suite at a time: each suite runs in a process
# of its own (--gtest_filter=Suite.*), listed when ctest runs, as gtest_discover_tests' PRE_TEST
# mode would list single tests. For programs whose tests take milliseconds, the start of a process
# per test would cost more than the tests themselves.
#
# qv_add_test_suites(TARGET <target> LABEL <label> [LIST_TIMEOUT <seconds>]
#                    [ENVIRONMENT <var=value>...])
# sets <target>_TESTS, when ctest runs, to the suites declared.
function(qv_add_test_suites)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;LABEL;LIST_TIMEOUT" "ENVIRONMENT")
    if(NOT arg_LIST_TIMEOUT)
        set(arg_LIST_TIMEOUT 300)
    endif()
    set(script ${CMAKE_BINARY_DIR}/${arg_TARGET}_suites.cmake)
    file(GENERATE OUTPUT ${script} CONTENT "\
set(_qv_program [==[$<TARGET_FILE:${arg_TARGET}>]==])
set(_qv_environment [==[${arg_ENVIRONMENT}]==])
set(${arg_TARGET}_TESTS)
if(EXISTS \"\${_qv_program}\")
    execute_process(COMMAND \"\${_qv_program}\" --gtest_list_tests
        OUTPUT_VARIABLE _qv_listing ERROR_VARIABLE _qv_errors RESULT_VARIABLE _qv_status
        TIMEOUT ${arg_LIST_TIMEOUT})
else()
    set(_qv_status \"not built\")
endif()
if(NOT _qv_status EQUAL 0)
    add_test([==[${arg_TARGET}.listing]==] \"${CMAKE_COMMAND}\" -E false)
    set_tests_properties([==[${arg_TARGET}.listing]==] PROPERTIES LABELS ${arg_LABEL})
    message(WARNING \"${arg_TARGET}: the tests could not be listed (\${_qv_status}): \${_qv_errors}\")
else()
    string(REPLACE \"\\n\" \";\" _qv_lines \"\${_qv_listing}\")
    foreach(_qv_line IN LISTS _qv_lines)
        # A suite's line starts at the margin and ends at its dot; its tests are indented.
        if(_qv_line MATCHES \"^([A-Za-z0-9_/]+)\\\\.( .*)?$\")
            set(_qv_suite \"\${CMAKE_MATCH_1}\")
            add_test(\"\${_qv_suite}\" \"\${_qv_program}\" \"--gtest_filter=\${_qv_suite}.*\")
            set_tests_properties(\"\${_qv_suite}\" PROPERTIES LABELS ${arg_LABEL}
                ENVIRONMENT \"\${_qv_environment}\")
            list(APPEND ${arg_TARGET}_TESTS \"\${_qv_suite}\")
        endif()
    endforeach()
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
