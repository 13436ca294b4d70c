#include "Platform/Core/SecretRedactor.h"

#include <array>

namespace qv {
namespace {

struct RuleSource {
    const char* pattern;
    const char* replacement;
    bool caseless;
};

// Order matters: later rules see the output of earlier ones.
constexpr std::array<RuleSource, 10> kRules{{
    {R"re(ghp_[A-Za-z0-9]{16,})re", "ghp_***", true},
    {R"re(github_pat_[A-Za-z0-9_]{16,})re", "github_pat_***", true},
    {R"re(sk-[A-Za-z0-9_-]{12,})re", "sk-***", true},
    {R"re(AKIA[A-Z0-9]{16})re", "AKIA***", false},
    {R"re((Bearer\s+)[^\s,;"']+)re", R"re(\1***)re", true},
    {R"re((Basic\s+)[A-Za-z0-9=+/]+)re", R"re(\1***)re", true},
    {R"re(x-access-token:[^@\s]+@)re", "x-access-token:***@", true},
    {R"re(([?&](?:token|key|api[_-]?key|access[_-]?token|secret|password|passwd)=)[^&\s"']+)re",
     R"re(\1***)re", true},
    // A value that an earlier rule already masked is left alone; otherwise the "token:" inside
    // "x-access-token:***@host" would swallow the host after the mask.
    {R"re((\b(?:api[_-]?key|access[_-]?token|auth[_-]?token|token|secret|password|passwd|authorization)\b\s*[:=]\s*["']?)(?!\*\*\*(?:[\s"'&,;}@]|$))[^\s"'&,;}]+)re",
     R"re(\1***)re", true},
    // The keyword rule above cannot see a key that JSON wrote in quotes ("password": "x"), because
    // the closing quote stands between the name and the colon; mask those string values too.
    // Possessive: a long value leaves no trail of places to go back to.
    {R"re(("(?:token|key|api[_-]?key|access[_-]?token|auth[_-]?token|secret|password|passwd|authorization)"\s*:\s*")(?:[^"\\]++|\\.)++)re",
     R"re(\1***)re", true},
}};

std::vector<SecretRedactor::Rule> compileRules() {
    std::vector<SecretRedactor::Rule> rules;
    for (const RuleSource& source : kRules) {
        // Raw bytes: the text is made valid once before the rules run, and a UTF-8 GRegex checks
        // the whole text again at every match, so many matches would cost the square of its size.
        // Every pattern is ASCII and every match starts and ends at an ASCII byte or at the end.
        const auto flags = static_cast<GRegexCompileFlags>(
            G_REGEX_OPTIMIZE | G_REGEX_RAW | (source.caseless ? G_REGEX_CASELESS : 0));
        GRegex* regex = g_regex_new(source.pattern, flags, GRegexMatchFlags{}, nullptr);
        if (regex == nullptr) continue;
        rules.push_back(
            {std::unique_ptr<GRegex, SecretRedactor::RegexUnref>(regex), source.replacement});
    }
    return rules;
}

}  // namespace

const std::vector<SecretRedactor::Rule>& SecretRedactor::compiled() {
    // Never destroyed: a worker thread may still be redacting (writing a brief) while the program
    // exits, after static destructors have run.
    static const auto* rules = new std::vector<Rule>(compileRules());
    return *rules;
}

std::string SecretRedactor::redact(std::string_view text) {
    if (text.empty()) return {};
    // GRegex matches nothing in invalid UTF-8, which would let a secret through unmasked.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string current(valid);
    g_free(valid);
    for (const Rule& rule : compiled()) {
        // Most texts hold no secret: a rule that matches nothing leaves the text as it is, without
        // the two copies of it a replacement makes.
        if (!g_regex_match_full(rule.regex.get(), current.c_str(),
                                static_cast<gssize>(current.size()), 0, GRegexMatchFlags{}, nullptr,
                                nullptr)) {
            continue;
        }
        gchar* replaced =
            g_regex_replace(rule.regex.get(), current.c_str(), static_cast<gssize>(current.size()),
                            0, rule.replacement.c_str(), GRegexMatchFlags{}, nullptr);
        if (replaced == nullptr) continue;
        current = replaced;
        g_free(replaced);
    }
    return current;
}

std::vector<std::string> SecretRedactor::redact(const std::vector<std::string>& texts) {
    std::vector<std::string> masked;
    masked.reserve(texts.size());
    for (const std::string& text : texts) masked.push_back(redact(text));
    return masked;
}

}  // namespace qv
