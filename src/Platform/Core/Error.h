#pragma once

#include <expected>
#include <string>
#include <string_view>

typedef struct _GError GError;

namespace qv {

enum class ErrorCode {
    Cancelled,
    TimedOut,
    Network,
    Tls,
    Http,
    Io,
    NotFound,
    PermissionDenied,
    InvalidInput,
    InvalidData,
    // A reply or an input past the size the program accepts.
    TooLarge,
    Unavailable,
    Process,
    Unknown,
};

std::string_view userMessage(ErrorCode code);

// `detail` is for logs and must already be free of secrets.
struct Error {
    ErrorCode code = ErrorCode::Unknown;
    std::string detail;
    int httpStatus = 0;

    bool operator==(const Error&) const = default;
};

template <class T, class E = Error>
using Result = std::expected<T, E>;

inline std::unexpected<Error> fail(ErrorCode code, std::string detail = {}, int httpStatus = 0) {
    return std::unexpected(Error{code, std::move(detail), httpStatus});
}

// Maps GIO, resolver, TLS and file errors to our codes; the one place that reads GError domains.
Error errorFromGError(const GError* error);

}  // namespace qv
