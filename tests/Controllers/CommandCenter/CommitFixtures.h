#pragma once

#include <string>
#include <vector>

#include "Platform/Core/Json.h"

namespace qv::test {

struct CommitFixture {
    std::string sha;
    std::string message;
    std::string author;
    std::string date = "2024-06-15T09:30:00Z";
};

// A reply of GitHub's commit list for the given commits, newest first.
inline std::string commitListBody(const std::vector<CommitFixture>& commits) {
    Json list = Json::array();
    for (const CommitFixture& c : commits) {
        list.push_back(
            {{"sha", c.sha},
             {"commit",
              {{"message", c.message}, {"author", {{"name", c.author}, {"date", c.date}}}}}});
    }
    return dumpJson(list);
}

// `count` commits "c1".."cN" with forty-character ids, for tests that only count rows.
inline std::vector<CommitFixture> numberedCommits(int count) {
    std::vector<CommitFixture> out;
    for (int i = 1; i <= count; ++i) {
        std::string sha = std::to_string(i);
        sha += std::string(40 - sha.size(), 'a');
        out.push_back({sha, "Commit " + std::to_string(i) + "\n\nDetails", "Ada"});
    }
    return out;
}

}  // namespace qv::test
