# Included by ctest itself (through the build folder's test file) each time it runs, after every
# test is known: sets each test's TIMEOUT to its group's base, times QV_TEST_TIME_SCALE as that
# variable reads now, so that ctest's limits grow with the bounds of the waits inside the tests.
# Expects QV_TEST_TIMEOUT_GROUPS: "<variable naming a list of tests>=<base seconds>" entries.

# The factor in thousandths; like the tests, a plain decimal number, never below 1.
set(_qv_permille 1000)
set(_qv_scale "$ENV{QV_TEST_TIME_SCALE}")
# The pattern with the groups comes last: each MATCHES overwrites CMAKE_MATCH_<n>.
if(NOT _qv_scale MATCHES "^\\.?$" AND _qv_scale MATCHES "^([0-9]*)(\\.([0-9]*))?$")
    set(_qv_whole "${CMAKE_MATCH_1}")
    set(_qv_fraction "${CMAKE_MATCH_3}000")
    string(SUBSTRING "${_qv_fraction}" 0 3 _qv_fraction)
    # Leading zeros would not matter to math(), but an empty part would.
    string(REGEX REPLACE "^0+" "" _qv_whole "${_qv_whole}")
    string(REGEX REPLACE "^0+" "" _qv_fraction "${_qv_fraction}")
    if(_qv_whole STREQUAL "")
        set(_qv_whole 0)
    endif()
    if(_qv_fraction STREQUAL "")
        set(_qv_fraction 0)
    endif()
    math(EXPR _qv_given "${_qv_whole} * 1000 + ${_qv_fraction}")
    if(_qv_given GREATER 1000)
        set(_qv_permille ${_qv_given})
    endif()
endif()

foreach(_qv_group IN LISTS QV_TEST_TIMEOUT_GROUPS)
    string(REPLACE "=" ";" _qv_parts "${_qv_group}")
    list(GET _qv_parts 0 _qv_list)
    list(GET _qv_parts 1 _qv_base)
    math(EXPR _qv_timeout "(${_qv_base} * ${_qv_permille} + 999) / 1000")
    # A gallery lays out every state of a screen in both themes at several widths: dozens of
    # windows, which take minutes on a loaded machine.
    math(EXPR _qv_gallery_timeout "${_qv_timeout} * 3")
    foreach(_qv_test IN LISTS ${_qv_list})
        if(_qv_test MATCHES "Gallery")
            set_tests_properties("${_qv_test}" PROPERTIES TIMEOUT ${_qv_gallery_timeout})
        else()
            set_tests_properties("${_qv_test}" PROPERTIES TIMEOUT ${_qv_timeout})
        endif()
    endforeach()
endforeach()
