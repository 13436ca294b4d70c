#pragma once

#include <string>
#include <string_view>

// Checks and encodings for the names and paths that go into GitHub URLs, clone folders and git
// arguments. Owner, repository, branch and file paths come from the model or from synced settings,
// so none of them may steer a request to another endpoint, query or folder.
namespace qv::github_names {

// A user or organisation login: letters, digits, "-" and "_", at most 39 characters, not starting
// with "-".
bool isValidOwner(std::string_view owner);

// A repository name: letters, digits, ".", "-" and "_", at most 100 characters, not "." or "..".
bool isValidRepo(std::string_view repo);

// A branch name as git accepts it for a branch (the rules of `git check-ref-format --branch`), and
// never starting with "-", so it cannot be read as an option.
bool isValidBranch(std::string_view branch);

// A path inside a repository: relative, valid UTF-8, without empty, "." or ".." segments, and
// without backslashes, control characters, "?" or "#". The empty path is the repository root.
bool isValidRepoPath(std::string_view path);

// A path GitHub itself returned in a listing: valid UTF-8, without empty, "." or ".." segments.
// Any other character, "?" and "#" included, is part of a name git allows, and is encoded.
bool isValidListedPath(std::string_view path);

// Percent-encodes every byte outside letters, digits and ! $ & ' ( ) * + , - . / : = @ _ ~ with
// upper-case hexadecimal digits; "/" separators stay.
std::string encodePath(std::string_view path);

// Percent-encodes a query value, leaving only letters, digits, "-", ".", "_", "~" and "/", so that
// "&", "#", "+" or "=" in a name cannot start another parameter.
std::string encodeQueryValue(std::string_view value);

}  // namespace qv::github_names
