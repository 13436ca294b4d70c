#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Flags risky patterns in content the agent proposes to commit. The review screen grades a change
// by the words "secret", "external script" and "eval" inside these texts, so they are a contract.
class SecurityScanner {
public:
    static std::vector<std::string> scan(std::string_view content);

    SecurityScanner() = delete;
};

}  // namespace qv
