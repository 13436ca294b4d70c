/*
 * Keeps the review of one staged change in step with the engine and turns that change into aligned
 * diff rows. The engine's signal leads to a lookup by id: a new version replaces the copy and
 * restarts the diff, and a vanished change ends the review. Comparing and committing run as
 * detached coroutines that keep the controller alive and look at the closed flag after their wait.
 * The loading and committing flags admit one run of each at a time, and approval, discarding and
 * disappearance all end in finish().
 */
#include "Controllers/Diff/ReviewController.h"

#include <algorithm>
#include <utility>

#include "Controllers/Diff/ChangeReview.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Async.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

ReviewedDiff ReviewedDiff::compute(const PendingChange& change) {
    ReviewedDiff out;
    out.lines = DiffEngine::diff(change.oldContent.value_or(""), change.newContent);
    const SyntaxHighlight::Lang lang = SyntaxHighlight::langFromPath(change.path);
    out.tokens.resize(out.lines.size());
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        if (out.lines[i].kind == DiffLine::Kind::Context) {
            out.tokens[i] = SyntaxHighlight::tokens(out.lines[i].text, lang);
        }
    }
    std::vector<int> left;
    std::vector<int> right;
    auto flush = [&] {
        const std::size_t count = std::max(left.size(), right.size());
        for (std::size_t k = 0; k < count; ++k) {
            out.rows.emplace_back(k < left.size() ? left[k] : -1, k < right.size() ? right[k] : -1);
        }
        left.clear();
        right.clear();
    };
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        switch (out.lines[i].kind) {
            case DiffLine::Kind::Removed:
                left.push_back(static_cast<int>(i));
                break;
            case DiffLine::Kind::Added:
                right.push_back(static_cast<int>(i));
                break;
            case DiffLine::Kind::Context:
                flush();
                out.rows.emplace_back(static_cast<int>(i), static_cast<int>(i));
                break;
        }
    }
    // A diff that ends in changed lines has no context line after them to flush the last run.
    flush();
    // A removed line and the added line beside it: the words that changed between them.
    out.changed.resize(out.lines.size());
    for (const auto& [removed, added] : out.rows) {
        // The sign must be checked before the casts below, which would turn -1 into a huge index.
        // Equal indexes mark a context row, where no words changed.
        if (removed < 0 || added < 0 || removed == added) continue;
        const auto [before, after] =
            diff_wrap::changedWords(out.lines[static_cast<std::size_t>(removed)].text,
                                    out.lines[static_cast<std::size_t>(added)].text);
        out.changed[static_cast<std::size_t>(removed)] = before;
        out.changed[static_cast<std::size_t>(added)] = after;
    }
    return out;
}

std::shared_ptr<ReviewController> ReviewController::create(Dependencies dependencies,
                                                           PendingChange change) {
    std::shared_ptr<ReviewController> controller(
        new ReviewController(std::move(dependencies), std::move(change)));
    // Called here and not in the constructor, because weak_from_this() gives an empty pointer
    // until a shared_ptr owns the object.
    controller->follow();
    return controller;
}

void ReviewController::follow() {
    // The copy it was opened with may already be old (the sheet opens a turn after staging).
    for (const PendingChange& live : engine_->pendingChanges()) {
        if (live.id == change_.id) change_ = live;
    }
    // With a weak pointer in the slot, the engine's signal does not keep the controller alive.
    std::weak_ptr<ReviewController> weak = weak_from_this();
    engineChanged_ = engine_->signalChanged().connect([weak](AgentEngine::Property property) {
        if (property != AgentEngine::Property::PendingChanges) return;
        if (std::shared_ptr<ReviewController> self = weak.lock()) self->pendingChangesChanged();
    });
}

void ReviewController::pendingChangesChanged() {
    if (closed_) return;
    const std::vector<PendingChange>& changes = engine_->pendingChanges();
    auto live = std::find_if(changes.begin(), changes.end(),
                             [this](const PendingChange& c) { return c.id == change_.id; });
    if (live == changes.end()) {
        // Committed (by Approve All or this sheet), discarded, or gone with its conversation:
        // nothing is left to review. An approval of this sheet closes it when it returns.
        if (!committing_) finish();
        return;
    }
    // The signal covers the whole list, so it may concern another change; with an equal version
    // the computed diff stays.
    if (live->version == change_.version) return;
    change_ = *live;
    // Dropped before Change is emitted, so that a listener does not read the new change beside the
    // rows of the old one.
    diff_.reset();
    changed_.emit(Property::Change);
    // A diff of the older version still being computed is dropped when it arrives.
    if (!loading_) loadDiff();
}

void ReviewController::close() {
    closed_ = true;
    engineChanged_.disconnect();
}

ReviewController::ReviewController(Dependencies dependencies, PendingChange change)
    : engine_(std::move(dependencies.engine)),
      settings_(std::move(dependencies.settings)),
      change_(std::move(change)) {}

ReviewController::~ReviewController() { engineChanged_.disconnect(); }

RiskLevel ReviewController::riskLevel() const { return ChangeReview::riskLevel(change_.risks); }

PendingChange::DiffCounts ReviewController::counts() const { return ChangeReview::counts(change_); }

bool ReviewController::isNewFile() const { return ChangeReview::isNewFile(change_); }

SyntaxHighlight::Lang ReviewController::lang() const {
    return SyntaxHighlight::langFromPath(change_.path);
}

std::optional<std::string> ReviewController::deploymentNote() const {
    std::optional<SiteWorkspace> site = engine_->siteOfChange(change_.id);
    if (!site && settings_) site = settings_store_operations::activeWorkspace(*settings_);
    if (!site) return std::nullopt;
    return ChangeReview::deploymentNote(site->deployment);
}

void ReviewController::loadDiff() {
    if (loading_ || diff_) return;
    loading_ = true;
    detach(runDiff());
}

Task<void> ReviewController::runDiff() {
    std::shared_ptr<ReviewController> self = shared_from_this();
    // The worker gets its own copy, since change_ may be replaced while it runs; the copy's
    // version later tells whether the result is still current.
    PendingChange change = change_;
    // A large change takes tens of milliseconds to compare; the window keeps drawing meanwhile.
    Task<ReviewedDiff> work = runInThread([change] { return ReviewedDiff::compute(change); });
    ReviewedDiff computed = co_await work;
    // Must be cleared before the loadDiff() below, which returns at once while it is set. If
    // version 2 arrives while version 1 is compared, pendingChangesChanged() starts nothing, and
    // the restart happens here.
    loading_ = false;
    if (closed_) co_return;
    if (change.version != change_.version) {
        // Replaced while it was compared: compare what is staged now.
        loadDiff();
        co_return;
    }
    diff_ = std::move(computed);
    changed_.emit(Property::Diff);
}

void ReviewController::setSideBySide(bool sideBySide) {
    if (sideBySide == sideBySide_) return;
    sideBySide_ = sideBySide;
    if (!closed_) changed_.emit(Property::Layout);
}

void ReviewController::approve() {
    if (committing_ || closed_) return;
    committing_ = true;
    changed_.emit(Property::Committing);
    detach(runApproval());
}

Task<void> ReviewController::runApproval() {
    std::shared_ptr<ReviewController> self = shared_from_this();
    Task<bool> approval = engine_->approve(change_);
    co_await approval;
    committing_ = false;
    if (closed_) co_return;
    changed_.emit(Property::Committing);
    finish();
}

void ReviewController::finish() {
    if (over_) return;
    // Set before the signal goes out, so a slot that leads back here does not emit again. It also
    // covers a discard whose removal pendingChangesChanged() has already reported.
    over_ = true;
    finished_.emit();
}

void ReviewController::discard() {
    if (committing_ || closed_) return;
    engine_->discard(change_);
    finish();
}

}  // namespace qv
