# Writes the dynamic list of the symbols a program that loads the web module exports: every
# symbol the module takes from outside or defines itself. A program exports only the ones it
# defines, so the module's calls into it resolve, and code both define once (inline functions,
# type information) stays one copy, the program's. Run as a script with MODULE, NM and OUTPUT.
execute_process(COMMAND ${NM} -D ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot list the symbols of ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
    # "<address> <type> <name>" or "<blanks> U <name>"; a versioned name ends in @VERSION.
    if(line MATCHES "^[0-9a-f ]+ [A-Za-z] ([^@ ]+)")
        list(APPEND names "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "{\n")
foreach(name IN LISTS names)
    string(APPEND text "  \"${name}\";\n")
endforeach()
string(APPEND text "};\n")
file(WRITE ${OUTPUT}.new "${text}")
# Unchanged content keeps its time, so the programs are not linked again for nothing.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
