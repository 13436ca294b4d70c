/*
 * Supplies the starter tasks of the empty chat, ranks them for a site and words the chosen one.
 * The table is built at the first call to templates and shared from then on; ordered works on a
 * copy of it. recommendationScore is the one measure of fit, so the sorting in ordered and the
 * answer of isRecommended agree. contextualPrompt then puts the site's stack and host before the
 * task's text. The grid helpers depend on the pane width alone.
 */
#include "Controllers/Chat/StarterTasks.h"

#include <algorithm>
#include <initializer_list>

namespace qv {

namespace {

// Opening line, four bullets, an empty line and the closing line, joined by newlines.
std::string prompt(std::string_view opening, std::initializer_list<std::string_view> bullets,
                   std::string_view closing) {
    // Each bullet brings its own leading newline, so the opening needs none at its end, and a call
    // with no bullets would still give opening, empty line, closing.
    std::string out(opening);
    for (std::string_view bullet : bullets) {
        out += "\n- ";
        out += bullet;
    }
    out += "\n\n";
    out += closing;
    return out;
}

// Rows are aggregates filled by position: title, subtitle, icon, accent, prompt, stacks,
// deployments. Their order here matters, since it is the order returned without a site and the
// tie-break with one. Titles serve as ids and have to stay unique.
std::vector<AgentTemplate> buildTemplates() {
    using A = Theme::Accent;
    using S = TechStack;
    using D = DeploymentType;
    std::vector<AgentTemplate> t;
    // Adjacent string literals with no comma between them are one string, so the third bullet is a
    // single one on two source lines; a stray comma there would split it. This row scores 2 on a
    // Next.js, Astro or SvelteKit site whatever the host, as its deployment list is empty.
    t.push_back({"Core Web Vitals",
                 "Improve loading speed, layout stability, and responsiveness.",
                 "gauge.with.dots.needle.67percent",
                 A::Amber,
                 prompt("Audit and improve real-user performance.",
                        {"Find likely LCP, INP, and CLS problems in the current code",
                         "Reduce render-blocking work, oversized media, and layout shifts",
                         "Add safe caching, preloading, or prefetching only where evidence "
                         "supports it",
                         "Preserve behavior and accessibility"},
                        "Explain the highest-impact findings, apply focused fixes, and note how "
                        "to measure the result."),
                 {S::Nextjs, S::Astro, S::Sveltekit},
                 {}});
    // Two empty lists make this a general task: neither search in recommendationScore can match,
    // so it scores 0 on every site, is never recommended and sorts behind the tasks that do match.
    t.push_back({"Accessibility Review",
                 "Review WCAG 2.2, keyboard access, focus, and motion.",
                 "accessibility",
                 A::Rose,
                 prompt("Run a practical WCAG 2.2 accessibility review and fix objective issues.",
                        {"Check semantic structure, labels, names, contrast, and error messaging",
                         "Verify full keyboard navigation and visible focus",
                         "Check zoom/reflow, target sizes, reduced motion, and screen-reader "
                         "announcements",
                         "Preserve the product's visual character"},
                        "List findings by severity, then implement and verify the safe fixes."),
                 {},
                 {}});
    t.push_back({"Security & Dependencies",
                 "Find exploitable risks and outdated dependencies.",
                 "checkmark.shield",
                 A::Green,
                 prompt("Audit this project for actionable web and supply-chain security risks.",
                        {"Review dependencies and configuration for exposed secrets or unsafe "
                         "defaults",
                         "Check untrusted input handling, authentication boundaries, CSP, and "
                         "security headers",
                         "Inspect CI workflows for broad permissions and unpinned third-party "
                         "actions",
                         "Prioritize by exploitability and impact; avoid noisy speculative "
                         "findings"},
                        "Apply low-risk fixes and clearly flag anything that needs a product "
                        "decision."),
                 {},
                 {}});
    // The stack list covers sites that Core Web Vitals does not name. A Jekyll site on GitHub
    // Pages gets this task first with 2, and the other twelve follow at 0 in table order.
    t.push_back({"Modern CSS System",
                 "Introduce tokens, layers, and reusable layout primitives.",
                 "paintbrush.pointed",
                 A::Violet,
                 prompt("Modernize the CSS architecture without redesigning the site.",
                        {"Consolidate repeated values into design tokens",
                         "Use cascade layers to make precedence explicit where they reduce "
                         "conflicts",
                         "Replace brittle viewport-only layouts with container queries where "
                         "appropriate",
                         "Use modern color and sizing functions with sensible fallbacks"},
                        "Make incremental changes, remove obsolete overrides, and verify "
                        "responsive behavior."),
                 {S::VanillaHTML, S::Hugo, S::Jekyll, S::Eleventy, S::Custom},
                 {}});
    // The only row with both lists filled, so the only one that can reach 3: Astro on Netlify
    // gives 2 + 1. A SvelteKit site on a host outside the list gets 2, a Hugo site on Vercel gets
    // 1.
    t.push_back({"Instant Navigation",
                 "Add safe caching, prefetching, and resilient navigation states.",
                 "bolt.horizontal.circle",
                 A::Primary,
                 prompt("Make navigation feel instant and resilient.",
                        {"Trace repeated data and asset requests across common navigation paths",
                         "Add framework-native caching, prefetching, and stale-while-revalidate "
                         "behavior where safe",
                         "Add useful loading, empty, offline, and retry states",
                         "Avoid stale private data, request storms, and unnecessary JavaScript"},
                        "Implement the highest-value improvements and document cache "
                        "invalidation behavior."),
                 {S::Nextjs, S::Astro, S::Sveltekit},
                 {D::Vercel, D::Netlify, D::CloudflarePages}});
    t.push_back({"Search & Sharing",
                 "Improve metadata, structured data, previews, and discovery.",
                 "magnifyingglass.circle",
                 A::Violet,
                 prompt("Improve search-engine and social discovery using current standards.",
                        {"Audit titles, descriptions, canonical URLs, robots directives, and "
                         "sitemap coverage",
                         "Fix heading and internal-link structure",
                         "Add accurate JSON-LD structured data using schema.org for the site's "
                         "real content",
                         "Validate Open Graph and X card metadata, including image dimensions"},
                        "Avoid keyword stuffing and invented claims. Apply fixes and summarize "
                        "validation steps."),
                 {},
                 {}});
    t.push_back(
        {"Responsive UX",
         "Repair reflow, touch targets, and adaptive navigation.",
         "rectangle.on.rectangle.angled",
         A::Cyan,
         prompt("Test and improve responsive behavior from narrow phones through wide "
                "desktops.",
                {"Find horizontal overflow, clipped content, unsafe fixed dimensions, and "
                 "awkward breakpoints",
                 "Fix touch targets, fluid typography, media sizing, and adaptive "
                 "navigation",
                 "Test 200% zoom and long localized text", "Respect safe areas and input methods"},
                "Describe each reproduced issue, fix it, and verify representative "
                "widths."),
         {},
         {}});
    t.push_back({"Conversion Flow",
                 "Clarify the primary journey and remove unnecessary friction.",
                 "point.topleft.down.to.point.bottomright.curvepath",
                 A::Rose,
                 prompt("Review the site's primary conversion journey.",
                        {"Identify the main user goal and unclear or competing calls to action",
                         "Improve information hierarchy, trust cues, form friction, and "
                         "completion feedback",
                         "Add accessible validation and recovery states",
                         "Keep claims factual and avoid dark patterns"},
                        "Propose the smallest high-confidence changes, then implement them "
                        "consistently."),
                 {},
                 {}});
    t.push_back({"Quality Pipeline",
                 "Add focused tests and safer pull-request checks.",
                 "checkmark.seal",
                 A::Green,
                 prompt("Strengthen the project's quality pipeline.",
                        {"Identify critical paths currently lacking automated coverage",
                         "Add focused unit, integration, or end-to-end tests using the existing "
                         "stack",
                         "Add fast pull-request checks for formatting, types, tests, "
                         "accessibility, and builds",
                         "Use least-privilege CI permissions and pin third-party actions "
                         "appropriately"},
                        "Keep CI fast, deterministic, and easy to debug."),
                 {},
                 {}});
    // Hugo appears here and in Modern CSS System; on such a site both score 2, and the CSS row
    // comes first because it stands earlier in the table.
    t.push_back({"Image Delivery",
                 "Modernize formats, sizing, loading, and alternative text.",
                 "photo.on.rectangle.angled",
                 A::Cyan,
                 prompt("Audit and modernize image delivery.",
                        {"Find oversized, poorly compressed, or incorrectly dimensioned assets",
                         "Add responsive sources and modern formats supported by the current "
                         "stack",
                         "Prioritize the likely LCP image; lazy-load only below-the-fold media",
                         "Fix missing dimensions and meaningful alternative text"},
                        "Apply improvements without visible quality loss and report expected "
                        "byte savings."),
                 {S::Nextjs, S::Astro, S::Sveltekit, S::Hugo},
                 {}});
    t.push_back({"Privacy & Analytics",
                 "Reduce tracking and make consent behavior transparent.",
                 "hand.raised",
                 A::Amber,
                 prompt("Audit analytics, embeds, cookies, and client-side data collection.",
                        {"Inventory what loads, what data it sends, and when it activates",
                         "Remove redundant trackers and minimize collected data",
                         "Ensure consent controls match actual behavior and remain keyboard "
                         "accessible",
                         "Update user-facing disclosure only to reflect verified implementation"},
                        "Apply technical fixes first and clearly identify any legal or policy "
                        "decisions for review."),
                 {},
                 {}});
    t.push_back({"Content Refresh",
                 "Improve clarity, structure, scannability, and trust.",
                 "text.redaction",
                 A::Neutral,
                 prompt("Refresh the site's core copy without changing its meaning or inventing "
                        "facts.",
                        {"Tighten headings and opening paragraphs",
                         "Make benefits, proof, and next steps easier to scan",
                         "Remove stale language, repetition, and vague claims",
                         "Preserve brand voice and localization structure"},
                        "Show the key copy decisions, then update the relevant pages "
                        "consistently."),
                 {},
                 {}});
    // Names hosts but no stacks, so it can score 1 at most. That is enough for isRecommended, yet
    // it ranks below a stack match.
    t.push_back({"Offline Resilience",
                 "Handle weak connections, failed requests, and recovery.",
                 "wifi.exclamationmark",
                 A::Teal,
                 prompt("Improve resilience under slow, intermittent, or offline network "
                        "conditions.",
                        {"Find requests that fail silently or leave the interface stuck",
                         "Add timeouts, cancellation, retry, and clear recovery states",
                         "Cache only safe public assets or data with an explicit invalidation "
                         "plan",
                         "Prevent duplicate submissions and preserve user input"},
                        "Implement focused improvements and test representative failure paths."),
                 {},
                 {D::CloudflarePages, D::Vercel, D::Netlify}});
    return t;
}

}  // namespace

const std::vector<AgentTemplate>& StarterTasks::templates() {
    // A function-local static is initialized once, at the first call, even when threads race for
    // it. Callers get a reference to that one table, so they pay for no copy and hold something
    // that stays valid while the program runs.
    static const std::vector<AgentTemplate> table = buildTemplates();
    return table;
}

// The weights rank stack above host: a stack match alone (2) beats a host match alone (1), and the
// sum separates all four cases as 0, 1, 2 and 3.
int StarterTasks::recommendationScore(const AgentTemplate& task, const SiteWorkspace& site) {
    int score = 0;
    // An empty list leaves begin equal to end, so the search finds nothing and adds nothing; a
    // stack listed twice would still count once.
    if (std::find(task.stacks.begin(), task.stacks.end(), site.techStack) != task.stacks.end()) {
        score += 2;
    }
    if (std::find(task.deployments.begin(), task.deployments.end(), site.deployment) !=
        task.deployments.end()) {
        score += 1;
    }
    return score;
}

// For a Next.js site on Vercel the result starts with Instant Navigation (3), Core Web Vitals (2),
// Image Delivery (2) and Offline Resilience (1); the nine tasks at 0 follow in table order.
// Nothing is dropped: the result is always the whole table.
std::vector<AgentTemplate> StarterTasks::ordered(const std::optional<SiteWorkspace>& site) {
    // A copy, because the shared table is const and its order is needed again as the tie-break for
    // the next site.
    std::vector<AgentTemplate> tasks = templates();
    if (site) {
        // std::sort would be free to shuffle equal scores, and at least eight of the thirteen rows
        // tie at 0 on any site.
        std::stable_sort(tasks.begin(), tasks.end(),
                         [&site](const AgentTemplate& a, const AgentTemplate& b) {
                             // Greater-than puts high scores first. It has to stay strict: with >=
                             // two equal tasks would each come before the other, which breaks the
                             // ordering the algorithm requires.
                             return recommendationScore(a, *site) > recommendationScore(b, *site);
                         });
    }
    return tasks;
}

// One matching list is enough. Scores are never negative, so in the result of ordered the
// recommended tasks form an unbroken run at the front.
bool StarterTasks::isRecommended(const AgentTemplate& task,
                                 const std::optional<SiteWorkspace>& site) {
    // The test of site comes first, since reading an empty optional through * is undefined.
    return site && recommendationScore(task, *site) > 0;
}

std::string StarterTasks::contextualPrompt(const AgentTemplate& task,
                                           const std::optional<SiteWorkspace>& site) {
    if (!site) {
        return task.prompt;
    }
    // The period and two newlines end the context line and leave an empty line, so the opening of
    // the task starts its own paragraph.
    return "Project context: " + std::string(rawValue(site->techStack)) + ", deployed with " +
           std::string(rawValue(site->deployment)) + ".\n\n" + task.prompt;
}

// Tested from the widest bound down, so the first hit is the largest count that fits: 1200 fails
// 1360, passes 1100 and gives 3. A bound belongs to the wider layout, so exactly 620 gives 2 and
// 619.5 gives 1.
int StarterTasks::columns(double width) {
    if (width >= 1360) return 4;
    if (width >= 1100) return 3;
    if (width >= 620) return 2;
    return 1;
}

// Not tied to the column steps: at 700 the grid already has two columns while this is still false.
bool StarterTasks::isWide(double width) { return width >= 720; }

}  // namespace qv
