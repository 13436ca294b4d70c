#pragma once

#include <glib.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Masks credentials in texts that leave the application (debug briefs, hand-off prompts).
// Stateless; every function may be called from any thread.
class SecretRedactor {
public:
    struct RegexUnref {
        void operator()(GRegex* regex) const { g_regex_unref(regex); }
    };
    struct Rule {
        std::unique_ptr<GRegex, RegexUnref> regex;
        // GRegex replacement syntax: "\1" is the first group.
        std::string replacement;
    };

    // Compiled once per process on first use and never changed afterwards; GRegex is immutable,
    // so the rules are safe to share between threads. A rule that does not compile is left out.
    static const std::vector<Rule>& compiled();

    static std::vector<std::string> redact(const std::vector<std::string>& texts);
    static std::string redact(std::string_view text);
};

}  // namespace qv
