/*
 * Maps a technology stack or a deployment host to the symbol name the screens show for it. Both
 * functions are plain lookups over string literals, so the returned views stay valid for the whole
 * run.
 */
#include "Controllers/Sites/SiteSymbols.h"

namespace qv {

std::string_view stackSymbol(TechStack stack) {
    switch (stack) {
        case TechStack::VanillaHTML:
            return "globe";
        case TechStack::Hugo:
            return "doc.text.fill";
        case TechStack::Jekyll:
            return "book.closed.fill";
        case TechStack::Nextjs:
            return "app.window.reference";
        case TechStack::Astro:
            return "sparkles";
        case TechStack::Sveltekit:
            return "s.square.fill";
        case TechStack::Eleventy:
            return "11.square.fill";
        case TechStack::Custom:
            return "terminal.fill";
    }
    // Reached only by a value outside the listed stacks; with no default label above, compilers
    // can warn when a new stack lacks a case.
    return "globe";
}

std::string_view hostSymbol(DeploymentType deployment) {
    switch (deployment) {
        case DeploymentType::CloudflarePages:
            return "cloud.fill";
        case DeploymentType::Vercel:
            return "triangle.fill";
        case DeploymentType::Netlify:
            return "network";
        case DeploymentType::GithubPages:
            return "book.pages";
        case DeploymentType::SshFtp:
            return "terminal";
    }
    // The same fallback for hosts, sharing the symbol of SshFtp.
    return "terminal";
}

}  // namespace qv
