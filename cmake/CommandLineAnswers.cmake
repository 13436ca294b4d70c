# Run as a test (cmake -DPROGRAM=... -P): the program answers --version and --help with no
# display to open and exits 0; an option it lacks is refused with a non-zero status, also
# without a display.
set(cases
    "--version|0|^Quorvane [0-9]"
    "--help|0|Talk to an AI agent about the websites you keep in GitHub repositories\\.[^\n]*\n.*--version"
    "--no-such-option|1|Unknown option --no-such-option")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 option)
    list(GET parts 1 expected_status)
    list(GET parts 2 expected_text)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                "${PROGRAM}" ${option}
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 60)
    if(NOT status STREQUAL expected_status)
        message(FATAL_ERROR "${option}: exit status ${status}, not ${expected_status}\n${out}${err}")
    endif()
    if(NOT "${out}${err}" MATCHES "${expected_text}")
        message(FATAL_ERROR "${option}: the answer does not match ${expected_text}:\n${out}${err}")
    endif()
    if("${err}" MATCHES "display")
        message(FATAL_ERROR "${option}: the answer reached for a display:\n${err}")
    endif()
endforeach()
message(STATUS "--version and --help answer without a display")
