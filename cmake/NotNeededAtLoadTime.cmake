# Run as a test (cmake -DPROGRAM=... -DMODULE=... -DLIBRARIES=a|b -P): no library whose name
# matches one of LIBRARIES is loaded with the program, directly or through another library, while
# MODULE loads them (so the check reads what it should).
foreach(file IN ITEMS "${PROGRAM}" "${MODULE}")
    execute_process(COMMAND ldd "${file}" OUTPUT_VARIABLE loaded RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "ldd could not read ${file}")
    endif()
    string(REGEX MATCHALL "[^\n]*(${LIBRARIES})[^\n]*" found "${loaded}")
    if(file STREQUAL "${PROGRAM}" AND found)
        message(FATAL_ERROR "${PROGRAM} loads at start:\n${found}")
    elseif(file STREQUAL "${MODULE}" AND NOT found)
        message(FATAL_ERROR "${MODULE} loads none of ${LIBRARIES}: the check reads the wrong thing")
    endif()
endforeach()
message(STATUS "none of ${LIBRARIES} loaded at start")
