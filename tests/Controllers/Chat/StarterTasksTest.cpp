/*
 * Checks the table of starter prompts, its ranking for the active site, the text sent for a prompt
 * and the width rules of the grid. Ranking looks at an optional site; with none, the table order
 * stands. contextualPrompt() puts a line about that site before the prompt. Several checks address
 * templates by table index, so reordering the table breaks them.
 */
#include "Controllers/Chat/StarterTasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv {
namespace {

// Reduces templates to their titles so that whole orders can be compared at once.
std::vector<std::string> titles(const std::vector<AgentTemplate>& tasks) {
    std::vector<std::string> out;
    for (const AgentTemplate& task : tasks) out.push_back(task.title);
    return out;
}

// Sets just the two fields in which the sites of these tests differ.
SiteWorkspace site(TechStack stack, DeploymentType host) {
    SiteWorkspace s;
    s.techStack = stack;
    s.deployment = host;
    return s;
}

TEST(StarterTasks, TableHoldsThirteenPromptsOfOneShape) {
    const auto& tasks = StarterTasks::templates();
    ASSERT_EQ(tasks.size(), 13u);
    for (const AgentTemplate& task : tasks) {
        SCOPED_TRACE(task.title);
        std::vector<std::string> lines;
        std::string::size_type start = 0;
        while (true) {
            auto end = task.prompt.find('\n', start);
            // On the last line end is npos, which makes end - start a huge count; substr() cuts it
            // to the rest of the string.
            lines.push_back(task.prompt.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // One opening line, four bullets, a blank line and a closing line make 7.
        ASSERT_EQ(lines.size(), 7u);
        for (int i = 1; i <= 4; ++i) EXPECT_TRUE(lines[i].starts_with("- ")) << lines[i];
        EXPECT_EQ(lines[5], "");
        EXPECT_FALSE(task.prompt.ends_with("\n"));
        EXPECT_EQ(task.id(), task.title);
    }
    EXPECT_EQ(tasks[5].title, "Search & Sharing");
    EXPECT_NE(tasks[5].prompt.find("\n- Add accurate JSON-LD structured data using schema.org for "
                                   "the site's real content\n"),
              std::string::npos);
    EXPECT_EQ(tasks[0].prompt,
              "Audit and improve real-user performance.\n"
              "- Find likely LCP, INP, and CLS problems in the current code\n"
              "- Reduce render-blocking work, oversized media, and layout shifts\n"
              "- Add safe caching, preloading, or prefetching only where evidence supports it\n"
              "- Preserve behavior and accessibility\n\n"
              "Explain the highest-impact findings, apply focused fixes, and note how to "
              "measure the result.");
}

TEST(StarterTasks, RankingForTheActiveSite) {
    const std::vector<std::string> table = titles(StarterTasks::templates());
    EXPECT_EQ(titles(StarterTasks::ordered(std::nullopt)), table);

    struct Case {
        const char* name;
        SiteWorkspace site;
        // Titles expected at the top, in this order. The list may be longer than the recommended
        // count: five titles against 4 for Next.js on Vercel.
        std::vector<std::string> leading;
        int recommended;
    };
    const Case cases[] = {
        {"Next.js on Vercel",
         site(TechStack::Nextjs, DeploymentType::Vercel),
         {"Instant Navigation", "Core Web Vitals", "Image Delivery", "Offline Resilience",
          "Accessibility Review"},
         4},
        {"Hugo on GitHub Pages",
         site(TechStack::Hugo, DeploymentType::GithubPages),
         {"Modern CSS System", "Image Delivery", "Core Web Vitals", "Accessibility Review"},
         2},
        {"custom over SSH",
         site(TechStack::Custom, DeploymentType::SshFtp),
         {"Modern CSS System", "Core Web Vitals"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ordered = StarterTasks::ordered(c.site);
        // Ranking reorders the table and drops nothing.
        ASSERT_EQ(ordered.size(), 13u);
        const auto got = titles(ordered);
        for (std::size_t i = 0; i < c.leading.size(); ++i) EXPECT_EQ(got[i], c.leading[i]);
        int recommended = 0;
        for (const AgentTemplate& task : ordered) {
            // Counted over the whole list, so a recommended task outside the leading titles would
            // show up too.
            recommended += StarterTasks::isRecommended(task, c.site) ? 1 : 0;
        }
        EXPECT_EQ(recommended, c.recommended);
        // Ties keep the table order.
        std::vector<std::string> rest;
        for (const AgentTemplate& task : ordered) {
            if (!StarterTasks::isRecommended(task, c.site)) rest.push_back(task.title);
        }
        // Collects the same titles in table order. The two lists match only if ranking left the
        // tasks that are not recommended in their original sequence.
        std::vector<std::string> expectedRest;
        for (const std::string& title : table) {
            if (std::find(rest.begin(), rest.end(), title) != rest.end()) {
                expectedRest.push_back(title);
            }
        }
        EXPECT_EQ(rest, expectedRest);
    }
    EXPECT_EQ(StarterTasks::recommendationScore(StarterTasks::templates()[4],
                                                site(TechStack::Nextjs, DeploymentType::Vercel)),
              3);
    EXPECT_FALSE(StarterTasks::isRecommended(StarterTasks::templates()[4], std::nullopt));
}

TEST(StarterTasks, PromptNamesTheSiteFirst) {
    // The reference needs storage that outlives the call; a vector returned by value would be gone
    // after this line.
    const AgentTemplate& task = StarterTasks::templates()[1];
    EXPECT_EQ(StarterTasks::contextualPrompt(task, std::nullopt), task.prompt);
    // A blank line parts the context from the prompt, which itself stays unchanged.
    EXPECT_EQ(StarterTasks::contextualPrompt(task, site(TechStack::Nextjs, DeploymentType::Vercel)),
              "Project context: Next.js, deployed with Vercel.\n\n" + task.prompt);
    EXPECT_EQ(
        StarterTasks::contextualPrompt(
            task, site(TechStack::VanillaHTML, DeploymentType::CloudflarePages)),
        "Project context: Vanilla HTML/JS, deployed with Cloudflare Pages.\n\n" + task.prompt);
}

TEST(StarterTasks, ColumnsAndWideness) {
    // The bounds 1360, 1100 and 620 belong to the larger count, and half a point less drops one
    // column. Width 0 still gives 1.
    const std::pair<double, int> columns[] = {{1360, 4}, {1359.5, 3}, {1100, 3}, {1099.5, 2},
                                              {620, 2},  {619.5, 1},  {0, 1}};
    for (const auto& [width, count] : columns) {
        SCOPED_TRACE(width);
        EXPECT_EQ(StarterTasks::columns(width), count);
    }
    // The bound itself counts as wide.
    EXPECT_TRUE(StarterTasks::isWide(720));
    EXPECT_FALSE(StarterTasks::isWide(719.5));
}

}  // namespace
}  // namespace qv
