# Writes the source that records a module's build identity in the programs that load it, so a
# program never loads a module of another build (one installed while it ran, or one cut short).
# Run as a script with MODULE, READELF, NAMESPACE and OUTPUT.
execute_process(COMMAND ${READELF} -n ${MODULE} OUTPUT_VARIABLE notes RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the notes of ${MODULE}")
endif()
if(NOT notes MATCHES "Build ID: ([0-9a-f]+)")
    message(FATAL_ERROR "${MODULE} has no build ID")
endif()
set(text "// Made by cmake/ModuleIdentity.cmake from the module built with this program.\n")
string(APPEND text "namespace ${NAMESPACE} {\n")
string(APPEND text "extern const char* const kModuleBuildId;\n")
string(APPEND text "const char* const kModuleBuildId = \"${CMAKE_MATCH_1}\";\n")
string(APPEND text "}  // namespace ${NAMESPACE}\n")
file(WRITE ${OUTPUT} "${text}")
