# Run as a test (cmake -DPROGRAM=... -DMODULE=... -P): the program names no WebKit or
# JavaScriptCore library among the libraries it needs at load time, while the web module does
# (so the check reads what it should).
foreach(file IN ITEMS "${PROGRAM}" "${MODULE}")
    execute_process(COMMAND readelf -d "${file}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "readelf could not read ${file}")
    endif()
    string(REGEX MATCHALL "NEEDED[^\n]*(webkitgtk|javascriptcoregtk)[^\n]*" webkit "${dynamic}")
    if(file STREQUAL "${PROGRAM}" AND webkit)
        message(FATAL_ERROR "${PROGRAM} needs WebKit at load time:\n${webkit}")
    elseif(file STREQUAL "${MODULE}" AND NOT webkit)
        message(FATAL_ERROR "${MODULE} names no WebKit library: the check reads the wrong thing")
    endif()
endforeach()
message(STATUS "no WebKit library needed at load time")
