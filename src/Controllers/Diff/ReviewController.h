#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/Diff/DiffEngine.h"
#include "Controllers/Diff/DiffWrap.h"
#include "Controllers/Diff/SyntaxHighlight.h"
#include "DesignSystem/RiskLevel.h"
#include "Models/PendingChange.h"
#include "Platform/Core/Task.h"

namespace qv {

class AgentEngine;
class SettingsStore;

// The diff of a change with its syntax colours, computed once per opening of the review.
struct ReviewedDiff {
    std::vector<DiffLine> lines;
    // Tokens of each context line, in the order of `lines`; empty for added and removed lines.
    std::vector<std::vector<SyntaxHighlight::Token>> tokens;
    // The two-column rows as indexes into `lines`; -1 for a missing side.
    std::vector<std::pair<int, int>> rows;
    // The changed words of each removed or added line that has a partner beside it, in bytes
    // of its text; nothing for other lines.
    std::vector<std::optional<diff_wrap::Span>> changed;

    static ReviewedDiff compute(const PendingChange& change);
};

// The review of one staged change, as it is staged now: a later write of the same file by the
// agent replaces what is shown (Change, then Diff once computed), and Approve commits the
// version on screen. The commit it starts outlives the sheet: the sheet may close while the
// engine still commits, and a result that arrives then changes nothing here.
class ReviewController : public std::enable_shared_from_this<ReviewController> {
public:
    enum class Property { Change, Diff, Layout, Committing };

    struct Dependencies {
        std::shared_ptr<AgentEngine> engine;
        // The sites, for the deployment note; none leaves the note out.
        std::shared_ptr<SettingsStore> settings;
    };

    static std::shared_ptr<ReviewController> create(Dependencies dependencies,
                                                    PendingChange change);
    ~ReviewController();

    sigc::signal<void(Property)>& signalChanged() { return changed_; }
    // The review is over (discarded, approved, or the change left the list): the sheet closes.
    sigc::signal<void()>& signalFinished() { return finished_; }

    const PendingChange& change() const { return change_; }
    RiskLevel riskLevel() const;
    PendingChange::DiffCounts counts() const;
    bool isNewFile() const;
    SyntaxHighlight::Lang lang() const;
    // For the site the change was made for, else the active site; none without either.
    std::optional<std::string> deploymentNote() const;

    // Computes the diff on a worker thread; Diff is published when it is ready.
    void loadDiff();
    const std::optional<ReviewedDiff>& diff() const { return diff_; }

    bool sideBySide() const { return sideBySide_; }
    void setSideBySide(bool sideBySide);

    bool committing() const { return committing_; }
    bool canDiscard() const { return !committing_; }
    void approve();
    void discard();

    // The sheet is gone; nothing is published any more.
    void close();

private:
    ReviewController(Dependencies dependencies, PendingChange change);
    void follow();
    void pendingChangesChanged();
    // Tells the sheet once, however the review ends.
    void finish();
    Task<void> runApproval();
    Task<void> runDiff();

    std::shared_ptr<AgentEngine> engine_;
    std::shared_ptr<SettingsStore> settings_;
    PendingChange change_;
    sigc::signal<void(Property)> changed_;
    sigc::signal<void()> finished_;
    std::optional<ReviewedDiff> diff_;
    sigc::connection engineChanged_;
    bool loading_ = false;
    bool sideBySide_ = false;
    bool committing_ = false;
    bool closed_ = false;
    bool over_ = false;
};

}  // namespace qv
