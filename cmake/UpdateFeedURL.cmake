# The built-in update feed is whatever the publisher of a build sets; the default build has none.
# Included by the main list, and run on its own (cmake -DQV_UPDATE_FEED_URL=... -P this file) by
# the tests of the check.
function(qv_check_update_feed_url url)
    if(url STREQUAL "")
        return()
    endif()
    # No quotes, backslashes or spaces: the address is written into a C++ string literal.
    if(NOT url MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?/([A-Za-z0-9._~%!$&'()*+,;=:@/-]*/)?qv-update\\.json$")
        message(FATAL_ERROR "QV_UPDATE_FEED_URL must be an https address that ends in "
            "\"/qv-update.json\" (for example https://updates.example.org/qv-update.json); "
            "got \"${url}\". Leave it empty for a build without a built-in update feed.")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    qv_check_update_feed_url("${QV_UPDATE_FEED_URL}")
    message(STATUS "QV_UPDATE_FEED_URL accepted")
endif()
