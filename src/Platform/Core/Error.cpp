/*
 * Turns failures into two forms: a fixed English sentence for the user, chosen by code alone, and
 * an Error built from a GLib error. The conversion looks at the error's domain first and its
 * number second, and carries GLib's own message along as the detail. That detail never reaches the
 * sentence, so the two functions share nothing but ErrorCode.
 */
#include "Platform/Core/Error.h"

#include <gio/gio.h>

namespace qv {

// The view points at a string literal, so it stays valid for the life of the program.
std::string_view userMessage(ErrorCode code) {
    switch (code) {
        case ErrorCode::Cancelled:
            return "The operation was cancelled.";
        case ErrorCode::TimedOut:
            return "The operation timed out.";
        case ErrorCode::Network:
            return "The network connection failed.";
        case ErrorCode::Tls:
            return "A secure connection could not be made.";
        case ErrorCode::Http:
            return "The server answered with an error.";
        case ErrorCode::Io:
            return "A file could not be read or written.";
        case ErrorCode::NotFound:
            return "The item was not found.";
        case ErrorCode::PermissionDenied:
            return "Permission was denied.";
        case ErrorCode::InvalidInput:
            return "The input is not valid.";
        case ErrorCode::InvalidData:
            return "The data could not be read.";
        case ErrorCode::TooLarge:
            return "The reply was larger than the program accepts.";
        case ErrorCode::Unavailable:
            return "The service is not available.";
        case ErrorCode::Process:
            return "A helper program failed.";
        case ErrorCode::Unknown:
            return "Something went wrong.";
    }
    // Reached only by a value that is no enumerator, such as one cast from an integer. Without a
    // default label, compilers can warn when a new code lacks a case.
    return "Something went wrong.";
}

// Only reads the error: the caller still owns it and must free it. httpStatus stays 0 on every
// path.
Error errorFromGError(const GError* error) {
    if (error == nullptr) {
        return Error{ErrorCode::Unknown, "unknown error"};
    }
    // Building a std::string from a null pointer is undefined, so a missing message becomes empty
    // text.
    std::string detail = error->message ? error->message : "";
    // Numbers repeat between domains: 4 is "not a directory" in G_IO_ERROR but "no such file" in
    // G_FILE_ERROR.
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CANCELLED:
                return Error{ErrorCode::Cancelled, detail};
            case G_IO_ERROR_TIMED_OUT:
                return Error{ErrorCode::TimedOut, detail};
            case G_IO_ERROR_NOT_FOUND:
                return Error{ErrorCode::NotFound, detail};
            case G_IO_ERROR_PERMISSION_DENIED:
                return Error{ErrorCode::PermissionDenied, detail};
            case G_IO_ERROR_CONNECTION_REFUSED:
            case G_IO_ERROR_HOST_UNREACHABLE:
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            // GLib gives G_IO_ERROR_CONNECTION_CLOSED this same value, so a closed connection
            // lands here too, and a separate case for it would not compile.
            case G_IO_ERROR_BROKEN_PIPE:
            case G_IO_ERROR_HOST_NOT_FOUND:
            case G_IO_ERROR_PARTIAL_INPUT:
                return Error{ErrorCode::Network, detail};
            case G_IO_ERROR_INVALID_DATA:
            case G_IO_ERROR_INVALID_ARGUMENT:
                return Error{ErrorCode::InvalidData, detail};
            default:
                return Error{ErrorCode::Io, detail};
        }
    }
    if (error->domain == G_RESOLVER_ERROR) {
        return Error{ErrorCode::Network, detail};
    }
    if (error->domain == G_TLS_ERROR) {
        return Error{ErrorCode::Tls, detail};
    }
    if (error->domain == G_FILE_ERROR) {
        switch (error->code) {
            case G_FILE_ERROR_NOENT:
                return Error{ErrorCode::NotFound, detail};
            case G_FILE_ERROR_ACCES:
            case G_FILE_ERROR_PERM:
                return Error{ErrorCode::PermissionDenied, detail};
            default:
                return Error{ErrorCode::Io, detail};
        }
    }
    // A program that does not exist is also Process here, not NotFound.
    if (error->domain == G_SPAWN_ERROR) {
        return Error{ErrorCode::Process, detail};
    }
    return Error{ErrorCode::Unknown, detail};
}

}  // namespace qv
