/*
 * Drives one engine through a seeded series of random acts, against a scripted model and a fake
 * GitHub that may fail or answer late, and reports the first broken rule with a log. runSeed
 * builds a Simulation; each step makes one act, lets the program come to rest and checks it, while
 * signal handlers judge changes as they happen. Numbered words such as msg-3 are filed under the
 * conversation epoch they came from, which exposes text that lands in the wrong chat. Settling
 * between acts is what a replay by seed rests on.
 */
#include "Engine/EngineSimulation.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Engine/AgentEngine.h"
#include "Engine/EngineTestKit.h"
#include "Platform/Core/Async.h"
#include "Platform/Core/Base64.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/Json.h"
#include "Services/Conversations/ConversationStore.h"
#include "Support/RunUntilDone.h"

namespace qv::test::simulation {

namespace {

using Rng = std::mt19937_64;

// Gives 0 up to below - 1, so below must be at least 1. How the distribution maps the generator's
// output is left to the standard library, so a seed gives the same run only with the same library.
int pick(Rng& rng, int below) { return std::uniform_int_distribution<int>(0, below - 1)(rng); }

// Chooses an index by weight.
std::size_t weighted(Rng& rng, const std::vector<int>& weights) {
    // Walks a roll down the weights. With {30, 40, 8, 8, 6} the total is 92; a roll of 35 is not
    // below 30, becomes 5, and is below 40, so index 1 is chosen. A weight of 0 is never chosen.
    // The total must be above 0.
    int total = 0;
    for (int w : weights) total += w;
    int roll = pick(rng, total);
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (roll < weights[i]) return i;
        roll -= weights[i];
    }
    // A roll is below the total, so the loop has returned before this point.
    return weights.size() - 1;
}

// routeGitHub() puts the first two into the repository. new.html is absent at first, so writes to
// it try the path of a new file.
const std::vector<std::string> kFiles = {"index.html", "about.html", "new.html"};

// A word the model or the user wrote, found again wherever it lands: "answer-12", "msg-3".
std::vector<std::string> tokensIn(const std::string& text) {
    std::vector<std::string> out;
    // Words come out grouped by prefix, not by their place in the text. A prefix without digits is
    // returned as well, which does no harm because the callers look each word up in epochs_ first.
    for (const char* prefix : {"msg-", "answer-", "partial-", "summary-", "content-", "reason-"}) {
        for (std::size_t at = text.find(prefix); at != std::string::npos;
             at = text.find(prefix, at + 1)) {
            std::size_t end = at + std::string_view(prefix).size();
            while (end < text.size() && g_ascii_isdigit(text[end])) ++end;
            out.push_back(text.substr(at, end - at));
        }
    }
    return out;
}

// A model whose every turn the seed decides. A late turn waits until the simulation lets it go
// (or its run is cut off).
class SimModel final : public LLMProvider {
public:
    // The three functions tie the model to the simulation: one finds the epoch a request belongs
    // to, one files each new word under its epoch, one writes to the log. The seed is altered so
    // that the model's choices do not repeat the simulation's own, which start from the plain
    // seed.
    SimModel(std::uint64_t seed, std::function<int(const std::vector<LLMMessage>&)> epochOf,
             std::function<void(const std::string&, int)> note,
             std::function<void(std::string)> log)
        : rng_(seed * 0x9E3779B97F4A7C15ULL + 1),
          epochOf_(std::move(epochOf)),
          note_(std::move(note)),
          log_(std::move(log)) {}

    std::string id() const override { return "openai"; }
    std::string defaultModel() const override { return "sim-model"; }
    ModelCapabilities capabilities(std::string_view) const override { return {}; }

    Task<LLMResult> complete(LLMContext messages, std::vector<ToolSpec> tools, std::string model,
                             Cancellable cancel) override {
        // Takes the same path as a streamed turn, with empty callbacks, so both kinds of call draw
        // from one random sequence and are counted alike.
        Task<LLMResult> reply =
            stream(std::move(messages), std::move(tools), std::move(model), {}, std::move(cancel));
        LLMResult result = co_await reply;
        co_return result;
    }

    Task<LLMResult> stream(LLMContext messages, std::vector<ToolSpec> tools, std::string,
                           LLMStreamCallbacks callbacks, Cancellable cancel) override {
        ++outstanding_;
        // Counts down in a destructor because the coroutine has many ways out and may also be
        // destroyed while it waits. A count left too high would keep quiet() false for good.
        struct Done {
            int* count;
            ~Done() { --*count; }
        } done{&outstanding_};
        // Read before any wait: a late turn's words belong to the conversation that asked, not to
        // the one open when they arrive.
        const int epoch = epochOf_(messages);
        const bool withTools = !tools.empty();
        callbacks.activity(LLMStreamActivity::Connected);
        if (pick(rng_, 100) < 15) {
            log_("    model: late turn");
            // A child token lets releaseOne() end the wait without cancelling the run, while
            // cancelling the run still ends the wait.
            Cancellable release = cancel.child();
            holds_.push_back(release);
            // Ten hours is far beyond what settle() allows, so the wait ends through its token.
            // Its result is not looked at: the run's own token, tested next, tells a released turn
            // from a cut-off one.
            Task<Result<void>> wait = sleepFor(std::chrono::hours(10), release);
            co_await wait;
            if (cancel.isCancelled()) {
                co_return std::unexpected(LLMFailure(Error{ErrorCode::Cancelled, "cancelled"}));
            }
        }
        // One counter serves all prefixes, so no number comes twice. The word is filed before it
        // is passed on, because the engine's signals may ask for its epoch as soon as it appears.
        auto token = [this, epoch](const char* prefix) {
            std::string word = prefix + std::to_string(++tokens_);
            note_(word, epoch);
            return word;
        };
        // A request without tools gets an error 3 times in 10 and otherwise one word of text,
        // never a tool call.
        if (!withTools) {
            // The summary a budget stop asks for.
            if (pick(rng_, 10) < 3) {
                log_("    model: error");
                co_return std::unexpected(LLMFailure(LLMError::http(500, "overloaded")));
            }
            std::string text = token("summary-");
            log_("    model: " + text);
            callbacks.text(text);
            LLMResponse response;
            response.content = text;
            co_return response;
        }
        // The weights follow the order of the cases: a text answer, one to three tool calls, an
        // HTTP error, a stream cut off midway, and last, as default, two writes to one path.
        switch (weighted(rng_, {30, 40, 8, 8, 6})) {
            case 0: {
                std::string text = token("answer-");
                log_("    model: " + text);
                if (pick(rng_, 4) == 0) callbacks.reasoning(token("reason-"));
                // Each call carries the whole text so far, not just the new part: first "answ",
                // then "answer-12".
                callbacks.text(text.substr(0, 4));
                callbacks.text(text);
                LLMResponse response;
                response.content = text;
                co_return response;
            }
            case 1: {
                LLMResponse response;
                const int count = 1 + pick(rng_, 3);
                for (int i = 0; i < count; ++i) {
                    response.toolCalls.push_back(toolCall(token));
                }
                std::string names;
                for (const LLMToolCall& call : response.toolCalls) {
                    names += " " + call.name + call.argumentsJSON;
                }
                log_("    model: tools" + names);
                co_return response;
            }
            case 2: {
                log_("    model: error");
                co_return std::unexpected(LLMFailure(LLMError::http(500, "overloaded")));
            }
            case 3: {
                std::string text = token("partial-");
                log_("    model: cut stream after " + text);
                // The word is already filed under its epoch, so transcriptChanged() can judge it
                // if the engine keeps the partial text.
                callbacks.text(text);
                co_return std::unexpected(LLMFailure(Error{ErrorCode::Network, "connection lost"}));
            }
            default: {
                // Write, then fix: one path twice in one batch.
                const std::string& path = kFiles[static_cast<std::size_t>(pick(rng_, 3))];
                LLMResponse response;
                // Two calls with different content for one path. Once the second is staged,
                // commitFile() takes a commit of the first as a break.
                response.toolCalls.push_back(writeCall(path, token("content-")));
                response.toolCalls.push_back(writeCall(path, token("content-")));
                log_("    model: writes " + path + " twice");
                co_return response;
            }
        }
    }

    // Lets the oldest late turn go; false when none waits.
    bool releaseOne() {
        // Turns whose run was cut off are dropped first. Releasing one of those would let nothing
        // go and yet report true.
        prune();
        if (holds_.empty()) return false;
        // Copied and taken off the queue before the cancel, so the queue is already in order if
        // the cancel resumes the turn at once.
        Cancellable release = holds_.front();
        holds_.pop_front();
        release.cancel();
        return true;
    }
    // quiet() compares this with outstanding(): when they are equal, each turn still open is one
    // waiting to be released.
    int held() {
        prune();
        return static_cast<int>(holds_.size());
    }
    int outstanding() const { return outstanding_; }

private:
    void prune() {
        // A token here is cancelled either by releaseOne() or through its run, so what stays are
        // the turns still waiting, oldest first.
        std::erase_if(holds_, [](const Cancellable& c) { return c.isCancelled(); });
    }
    LLMToolCall writeCall(const std::string& path, const std::string& content) {
        // The call number runs on through the whole simulation, so ids do not repeat between
        // turns.
        return LLMToolCall{"call-" + std::to_string(++calls_), "write_file",
                           dumpJson(Json{{"path", path}, {"content", content}})};
    }
    LLMToolCall toolCall(const std::function<std::string(const char*)>& token) {
        const std::string id = "call-" + std::to_string(++calls_);
        // Drawn even for tools that take no path, so choosing a tool uses the same number of
        // random draws whichever it is.
        const std::string& path = kFiles[static_cast<std::size_t>(pick(rng_, 3))];
        // Rolls 5 and 6 both go to the default, which makes a write come up 2 times in 7. Only
        // writes use up a new word.
        switch (pick(rng_, 7)) {
            case 0:
                return {id, "list_files", R"({"path":"docs"})"};
            case 1:
                return {id, "read_file", dumpJson(Json{{"path", path}})};
            case 2:
                return {id, "search_files", R"({"query":"a"})"};
            case 3:
                return {id, "browser_look", "{}"};
            case 4:
                return {id, "browser_evaluate", R"({"script":"1"})"};
            default:
                return writeCall(path, token("content-"));
        }
    }

    Rng rng_;
    std::function<int(const std::vector<LLMMessage>&)> epochOf_;
    std::function<void(const std::string&, int)> note_;
    std::function<void(std::string)> log_;
    std::deque<Cancellable> holds_;
    // Turns begun and not yet ended, the held ones included.
    int outstanding_ = 0;
    int tokens_ = 0;
    int calls_ = 0;
};

// A free function that takes the provider by value, so the coroutine's frame owns it. A capturing
// lambda written as a coroutine would read its captures through the lambda object, which may be
// gone by then.
Task<std::shared_ptr<LLMProvider>> provide(std::shared_ptr<LLMProvider> provider) {
    co_return provider;
}

// A staged change as it stood at one moment, copied out so that it can still be compared after the
// engine replaces or drops the change.
struct Version {
    Uuid id;
    std::uint64_t version = 0;
    std::string path;
    std::string content;
};

// One PUT the fake GitHub received. Refused ones are kept too, with succeeded left false.
struct Commit {
    std::string path;
    std::string content;
    bool succeeded = false;
};

// One act in flight: a window send, a bridge run or an approval.
struct Op {
    std::string what;
    bool finished = false;
    // True for an act that may commit. track() reads it to decide whose commit counts can no
    // longer be told apart.
    bool approver = false;
    // Bridge runs: the result, and what was true when it came.
    std::optional<HeadlessResult> result;
    // Length of the staged list as the reply came, to hold against the number the reply names.
    std::size_t pendingAtResult = 0;
    // Has two meanings: for a bridge run the number of succeeded commits, for an approval the
    // number of all commits, used as an index into commits_.
    std::size_t commitsAtStart = 0;
    // Stays true while no other act that may commit has overlapped this one. Only then can the
    // commits made meanwhile be credited to it.
    bool exclusive = true;
    bool autoApprove = false;
    // Approvals: the version named and whether it was committed.
    std::optional<Version> named;
    bool committed = false;
};

class Simulation {
public:
    Simulation(std::uint64_t seed, int steps) : seed_(seed), steps_(steps), rng_(seed) {
        // Yesterday's conversation, remembered as the open one; the history is read only when
        // the simulation lets it arrive.
        {
            ConversationStore earlier(rig_.dir / "conversations.json");
            ChatMessage old;
            old.role = ChatRole::User;
            old.text = "msg-0 from yesterday";
            ConversationRef saved = earlier.save({}, {old}, rig_.site.id, {});
            rig_.preferences->setString(AgentEngine::kCurrentConversationKey, saved->id.str());
            // Written out before this store goes away, because store_ below reads the same file.
            earlier.flush();
        }
        // epoch_ starts at 0 and only grows, so -1 never matches an open conversation. This word
        // may therefore enter the transcript only while a switch is under way.
        epochs_["msg-0"] = -1;
        store_ = std::make_shared<ConversationStore>(rig_.dir / "conversations.json",
                                                     ConversationStore::Load::WhenAsked);
        AgentEngine::Options options;
        options.gitHubBaseURL = rig_.server.url();
        // Without a delay a due autosave runs while the step settles and does not wait into a
        // later one.
        options.autosaveDelay = std::chrono::milliseconds(0);
        // A counter in place of real time, moved on by 1,000,000 at each reading. It is shared so
        // that copies of the function below go on with the same count.
        auto clock = std::make_shared<std::int64_t>(1'000'000'000);
        // Every streamed text is published: the throttle must not depend on the machine.
        options.wallClock = [clock] { return *clock += 1'000'000; };
        engine_ =
            std::make_shared<AgentEngine>(rig_.settings, rig_.browser, rig_.preferences, options);
        model_ = std::make_shared<SimModel>(
            seed, [this](const std::vector<LLMMessage>& m) { return epochOfRequest(m); },
            [this](const std::string& word, int epoch) { epochs_[word] = epoch; },
            [this](std::string line) { log(std::move(line)); });
        // One model object serves every request, so its random sequence and its held turns span
        // the whole simulation.
        std::shared_ptr<LLMProvider> model = model_;
        engine_->setProviderSource([model] { return provide(model); });
        engine_->setConversationStore(store_);
        // Connected before any load can start: this is how arriveHistory() makes the engine reopen
        // yesterday's conversation.
        loadedConnection_ =
            store_->signalLoaded().connect([this] { engine_->restoreLastConversationIfNeeded(); });
        // With a preview already open the model's page tools do not have to wait for one.
        rig_.showPreview();
        routeGitHub();
        // Connected last, so the setup above is not judged as if it were an act.
        engineConnection_ = engine_->signalChanged().connect(
            [this](AgentEngine::Property property) { engineChanged(property); });
    }

    // Clears the shared flag first: coroutines still waiting hold their own copy of it and stay
    // out of the simulation once it is false. The handlers must go as well, since those coroutines
    // can keep the engine alive after this object.
    ~Simulation() {
        *alive_ = false;
        engineConnection_.disconnect();
        loadedConnection_.disconnect();
    }

    // Gives nothing when each rule held, and otherwise a report of the seed, the first broken rule
    // and the log up to it. The steps stop at the first failure, as what follows would only be its
    // consequences.
    std::optional<std::string> run() {
        for (int step = 1; step <= steps_ && !failure_; ++step) {
            act(step);
            settle();
            check();
        }
        if (!failure_) {
            // The end: every late reply arrives, and everything comes to rest.
            log("end: every late reply arrives");
            // Repeats because a released reply can let a run go on and ask for something that is
            // late again. Fifty rounds bound it.
            for (int round = 0; round < 50 && (model_->held() > 0 || rig_.server.held() > 0);
                 ++round) {
                while (model_->releaseOne()) {
                }
                rig_.server.releaseHeld();
                settle();
            }
            check();
        }
        if (!failure_) return std::nullopt;
        std::ostringstream report;
        report << "seed " << seed_ << " (" << steps_ << " steps): " << *failure_
               << "\nreplay with scripts/simulate-engine --seed " << seed_ << "\n";
        for (const std::string& line : log_) report << line << "\n";
        return report.str();
    }

private:
    // ---- Outside replies ------------------------------------------------------------------

    void routeGitHub() {
        const std::string prefix = "/repos/acme/site/contents/";
        repo_["index.html"] = "<p>home</p>";
        repo_["about.html"] = "<p>about</p>";
        // new.html gets its routes too: reading it gives 404 until a commit has put it into repo_.
        for (const std::string& path : kFiles) {
            rig_.server.route("GET", prefix + path,
                              [this, path](const FakeRequest&) { return readFile(path); });
            rig_.server.route("PUT", prefix + path, [this, path](const FakeRequest& request) {
                return commitFile(path, request);
            });
        }
        // The empty name is the root listing.
        for (const std::string& folder : {std::string(), std::string("docs")}) {
            rig_.server.route("GET", prefix + folder,
                              [this, folder](const FakeRequest&) { return listFolder(folder); });
        }
    }

    // One late reply at a time: a client keeps two connections to a host, and a third request
    // behind two held ones would wait for its own time limit, not for the simulation.
    bool mayBeLate() const { return rig_.server.heldForAWaitingClient() == 0; }

    FakeResponse late(FakeResponse response) {
        // Only marks the reply. The server then keeps it back until releaseHeld().
        response.held = true;
        return response;
    }

    FakeResponse readFile(const std::string& path) {
        auto it = repo_.find(path);
        // The true answer is built first; the roll below then lets it through, replaces it or
        // delays it.
        FakeResponse answer =
            it == repo_.end()
                ? FakeResponse::json(404, R"({"message":"Not Found"})")
                : FakeResponse::json(200, dumpJson(Json{{"type", "file"},
                                                        {"path", path},
                                                        {"sha", shas_[path]},
                                                        {"encoding", "base64"},
                                                        {"content", base64Encode(it->second)}}));
        // In order: the true answer, a 404 even for a file that exists, a 502, and a late reply.
        // When no reply may be late the last weight is 0 and the others share a total of 90.
        switch (weighted(githubRng_, {75, 8, 7, mayBeLate() ? 10 : 0})) {
            case 1:
                answer = FakeResponse::json(404, R"({"message":"Not Found"})");
                break;
            case 2:
                answer = FakeResponse::json(502, R"({"message":"Bad gateway"})");
                break;
            case 3:
                log("    github: GET " + path + " " + std::to_string(answer.status) + ", late");
                // The content was taken from repo_ when it was asked for, so a commit made before
                // the release leaves this reply out of date.
                return late(answer);
            default:
                break;
        }
        log("    github: GET " + path + " " + std::to_string(answer.status));
        return answer;
    }

    FakeResponse listFolder(const std::string& folder) {
        Json entries = Json::array();
        if (folder.empty()) {
            for (const auto& [path, content] : repo_) {
                entries.push_back({{"type", "file"}, {"path", path}, {"sha", shas_[path]}});
            }
            // A folder in the root gives a search a second listing to fetch, which can fail or be
            // late on its own.
            entries.push_back({{"type", "dir"}, {"path", "docs"}, {"sha", "d"}});
        } else {
            entries.push_back({{"type", "file"}, {"path", "docs/a.md"}, {"sha", "a"}});
        }
        FakeResponse answer = FakeResponse::json(200, dumpJson(entries));
        // A failed listing comes up 5 times in 100, and a late one 10 times when mayBeLate()
        // allows it.
        switch (weighted(githubRng_, {85, 5, mayBeLate() ? 10 : 0})) {
            case 1:
                log("    github: list /" + folder + " 500");
                return FakeResponse::json(500, R"({"message":"Server error"})");
            case 2:
                log("    github: list /" + folder + " 200, late");
                return late(answer);
            default:
                log("    github: list /" + folder + " 200");
                return answer;
        }
    }

    FakeResponse commitFile(const std::string& path, const FakeRequest& request) {
        // A body that does not parse, or content that does not decode, leaves the content empty.
        // No staged version is empty, so the check below reports it.
        std::optional<Json> body = parseJson(request.body);
        std::string content;
        if (body && body->contains("content")) {
            content = base64Decode((*body)["content"].get<std::string>()).value_or("");
        }
        // A commit carries a version that was staged and never replaced: not an older copy.
        bool staged = false;
        // versions_ keeps the history of changes that have left the list. A commit already on its
        // way when its change is discarded therefore still counts as staged.
        for (const auto& [id, history] : versions_) {
            if (history.back().path == path && history.back().content == content) staged = true;
        }
        if (!staged) {
            fail("a commit of " + path + " carried \"" + content +
                 "\", which is not the newest version of any change staged");
        }
        Commit commit{path, content, false};
        FakeResponse answer;
        std::string how;
        // Cases 0 and 3 both reach the default, so 80 of 100 commits succeed and the rest split
        // evenly between 409 and 500.
        switch (weighted(githubRng_, {65, 10, 10, 15})) {
            case 1:
                answer = FakeResponse::json(409, R"({"message":"sha does not match"})");
                how = "409";
                break;
            case 2:
                answer = FakeResponse::json(500, R"({"message":"Server error"})");
                how = "500";
                break;
            default: {
                commit.succeeded = true;
                repo_[path] = content;
                // commits_ does not hold this PUT yet, so adding 1 gives its own number: a success
                // after two earlier PUTs gets sha-3. Refused PUTs count too, which keeps the
                // values unique.
                shas_[path] = "sha-" + std::to_string(commits_.size() + 1);
                answer =
                    FakeResponse::json(201, dumpJson(Json{{"content", Json::object()},
                                                          {"commit", {{"sha", shas_[path]}}}}));
                how = "201";
                break;
            }
        }
        commits_.push_back(commit);
        // The commit has taken effect by now; only the news of it is held back. That leaves a
        // stretch in which GitHub has the change and the engine does not know.
        const bool isLate = answer.status == 201 && pick(githubRng_, 5) == 0 && mayBeLate();
        log("    github: PUT " + path + " \"" + content + "\" " + how + (isLate ? ", late" : ""));
        return isLate ? late(answer) : answer;
    }

    // ---- Acts -----------------------------------------------------------------------------

    void act(int step) {
        const std::string number = std::to_string(step);
        // One weight for each case below, the history being the default and last. Its weight falls
        // to 0 once it has arrived, since it can be loaded only once.
        std::vector<int> weights = {18, 10, 16, 6, 4, 5, 8, 4, 4, 5, 3, historyArrived_ ? 0 : 2};
        std::size_t chosen = weighted(rng_, weights);
        // The history arrives at the latest halfway.
        if (!historyArrived_ && step > steps_ / 2) chosen = weights.size() - 1;
        switch (chosen) {
            case 0: {
                const std::string text = "msg-" + number + " please";
                // Filed before the send, because the engine may put the message into the
                // transcript during the call.
                epochs_["msg-" + number] = epoch_;
                log(number + ": window send \"" + text + "\"");
                // Tracked before the send, so the act exists when its callback runs. A window send
                // can commit only while auto-commit is on.
                auto op = track("send " + text, rig_.settings->autoCommit());
                engine_->send(text, {}, [op](bool) { op->finished = true; });
                break;
            }
            case 1: {
                const std::string text = "msg-" + number + " from a client";
                epochs_["msg-" + number] = epoch_;
                const bool approve = pick(rng_, 2) == 0;
                log(number + ": bridge use \"" + text + "\"" + (approve ? " approve" : ""));
                // This run can commit if it was told to approve or if auto-commit is on.
                auto op = track("bridge " + text, approve || rig_.settings->autoCommit());
                op->autoApprove = approve;
                op->commitsAtStart = succeededCommits();
                // Auto-commit may commit alongside what the run itself approves, so the number it
                // reports is not compared with the commits made.
                if (rig_.settings->autoCommit()) op->exclusive = false;
                detach(bridgeRun(alive_, this, op, text, approve));
                break;
            }
            case 2: {
                // Picks the model when only it has something late, GitHub when only that has, and
                // tosses a coin when both do. With neither waiting the step changes nothing.
                if (model_->held() > 0 && (rig_.server.held() == 0 || pick(rng_, 2) == 0)) {
                    log(number + ": a late model turn arrives");
                    model_->releaseOne();
                } else {
                    log(number + ": late GitHub replies arrive (" +
                        std::to_string(rig_.server.held()) + ")");
                    rig_.server.releaseHeld();
                }
                break;
            }
            case 3:
                log(number + ": Stop");
                engine_->cancelGeneration();
                afterInterruption();
                break;
            case 4:
                log(number + ": New Chat");
                // The engine's signals come during the call. The flag tells their handlers that a
                // list or transcript emptied now is meant to be, and the epoch moves on only
                // afterwards.
                switching_ = true;
                engine_->newChat();
                switching_ = false;
                ++epoch_;
                afterInterruption();
                break;
            case 5: {
                const std::vector<ConversationRef>& saved = store_->conversations();
                if (saved.empty()) {
                    log(number + ": open a saved conversation (none listed)");
                    break;
                }
                // Copied out of the list, so it stays valid if opening it changes the list.
                ConversationRef opened =
                    saved[static_cast<std::size_t>(pick(rng_, static_cast<int>(saved.size())))];
                const bool same = engine_->currentConversationID() == opened->id;
                log(number + ": open saved conversation \"" + opened->title + "\"" +
                    (same ? " (the open one)" : ""));
                switching_ = true;
                // Opening the conversation that is already open must not lose messages;
                // transcriptChanged() checks that while this flag is set.
                reopening_ = same;
                engine_->loadConversation(*opened);
                switching_ = false;
                reopening_ = false;
                // Goes up even when the same conversation was reopened, so words from a run cut
                // off by it may not land afterwards.
                ++epoch_;
                afterInterruption();
                break;
            }
            case 6:
            case 7: {
                // Case 6 names a change that is staged now. Case 7 names a copy kept earlier,
                // which may since have been replaced, committed or discarded, and falls back to
                // the live list while no copy has been kept.
                const bool stale = chosen == 7 && !seen_.empty();
                std::optional<PendingChange> named;
                if (stale) {
                    named =
                        seen_[static_cast<std::size_t>(pick(rng_, static_cast<int>(seen_.size())))];
                } else if (!engine_->pendingChanges().empty()) {
                    const auto& live = engine_->pendingChanges();
                    named =
                        live[static_cast<std::size_t>(pick(rng_, static_cast<int>(live.size())))];
                }
                if (!named) {
                    log(number + ": approve (nothing staged)");
                    break;
                }
                log(number + ": approve " + named->path + " \"" + named->newContent + "\" v" +
                    std::to_string(named->version) + (stale ? " (an older copy)" : ""));
                auto op = track("approve " + named->path, true);
                // Counts refused commits as well, unlike the bridge case, because
                // approvalAnswered() uses it as the place in commits_ to start from.
                op->commitsAtStart = commits_.size();
                op->named = Version{named->id, named->version, named->path, named->newContent};
                detach(approval(alive_, this, op, *named));
                break;
            }
            case 8: {
                const auto& live = engine_->pendingChanges();
                if (live.empty()) {
                    log(number + ": discard (nothing staged)");
                    break;
                }
                // A copy, since discarding changes the list it comes from.
                PendingChange change =
                    live[static_cast<std::size_t>(pick(rng_, static_cast<int>(live.size())))];
                log(number + ": discard " + change.path);
                // Tells pendingChanged() that this one change may leave the list without a commit.
                discarding_ = change.id;
                engine_->discard(change);
                discarding_.reset();
                break;
            }
            case 9: {
                log(number + ": Approve All (" + std::to_string(engine_->pendingChanges().size()) +
                    " staged)");
                auto op = track("Approve All", true);
                // Only its end is checked here. The commits it makes are judged by commitFile()
                // and pendingChanged().
                detach(approveAll(op, engine_));
                break;
            }
            case 10:
                rig_.settings->setAutoCommit(!rig_.settings->autoCommit());
                log(number + ": auto-commit " + (rig_.settings->autoCommit() ? "on" : "off"));
                // Runs already under way may commit from now on, so their counts are no longer
                // compared. Turning the setting off again does not restore the flag.
                if (rig_.settings->autoCommit()) {
                    for (auto& op : ops_) op->exclusive = false;
                }
                break;
            default:
                log(number + ": the history arrives");
                arriveHistory();
                break;
        }
    }

    void arriveHistory() {
        historyArrived_ = true;
        // The load is waited for with the flag set, so the transcript restored by the loaded
        // signal is taken as a switch and not as lost messages.
        switching_ = true;
        const int before = epoch_;
        const std::optional<Uuid> was = engine_->currentConversationID();
        store_->startLoading();
        store_->waitUntilLoaded();
        switching_ = false;
        // The epoch moves on only if loading opened another conversation. A chat begun before the
        // history came keeps its epoch, and its runs may go on writing to it.
        if (engine_->currentConversationID() != was) epoch_ = before + 1;
    }

    // Replies held for a run that was cut off would wait for a client that left.
    void afterInterruption() { rig_.server.releaseHeld(); }

    // An act that can commit makes every bridge reply given meanwhile one whose commit count
    // cannot be told apart from the others'.
    std::shared_ptr<Op> track(std::string what, bool canCommit) {
        auto op = std::make_shared<Op>();
        op->what = std::move(what);
        op->approver = canCommit;
        // Overlap counts both ways: a new act that can commit spoils the count of older ones still
        // running, and an older one that can commit spoils the new one's.
        for (auto& other : ops_) {
            if (other->finished) continue;
            if (canCommit) other->exclusive = false;
            if (other->approver) op->exclusive = false;
        }
        // Added after the loop, so an act never clears its own flag.
        ops_.push_back(op);
        return op;
    }

    // The acts below outlive a simulation that failed and was let go.
    static Task<void> bridgeRun(std::shared_ptr<bool> alive, Simulation* sim,
                                std::shared_ptr<Op> op, std::string text, bool approve) {
        // Takes a share of the engine, which keeps it alive through the wait. After the wait sim
        // may be used only if alive still says so.
        std::shared_ptr<AgentEngine> engine = sim->engine_;
        Task<HeadlessResult> run = engine->runHeadless(std::move(text), approve);
        HeadlessResult result = co_await run;
        op->result = result;
        // Read straight after the reply and through the engine, not through sim, which may be
        // gone.
        op->pendingAtResult = engine->pendingChanges().size();
        op->finished = true;
        if (*alive) sim->bridgeAnswered(*op);
    }

    static Task<void> approval(std::shared_ptr<bool> alive, Simulation* sim, std::shared_ptr<Op> op,
                               PendingChange change) {
        std::shared_ptr<AgentEngine> engine = sim->engine_;
        // The change goes in as its own copy, so the list may alter while the commit is under way.
        Task<bool> approve = engine->approve(std::move(change));
        op->committed = co_await approve;
        op->finished = true;
        if (*alive) sim->approvalAnswered(*op);
    }

    // Needs no flag: it holds the act and the engine itself and never touches the simulation.
    static Task<void> approveAll(std::shared_ptr<Op> op, std::shared_ptr<AgentEngine> engine) {
        Task<bool> all = engine->approveAll();
        co_await all;
        op->finished = true;
    }

    void approvalAnswered(const Op& op) {
        // Only a claim of success is checked. A refusal is allowed, since GitHub may answer 409 or
        // 500 and the copy named may be old.
        if (!op.committed) return;
        // Starts at the commits made since the approval began, so an earlier commit of the same
        // text cannot vouch for this one.
        for (std::size_t i = op.commitsAtStart; i < commits_.size(); ++i) {
            const Commit& commit = commits_[i];
            if (commit.succeeded && commit.path == op.named->path &&
                commit.content == op.named->content) {
                return;
            }
        }
        fail("approving " + op.named->path + " \"" + op.named->content +
             "\" said it committed, but that version was not");
    }

    void bridgeAnswered(const Op& op) {
        const HeadlessResult& result = *op.result;
        log("    bridge answered: ok " + std::string(result.ok ? "yes" : "no") + ", staged " +
            std::to_string(result.staged) + ", committed " + std::to_string(result.committed) +
            (result.error ? ", error " + *result.error : ""));
        // Holds for each reply, cut-off runs included: the number staged must be the list's length
        // as the reply came.
        if (static_cast<std::size_t>(result.staged) != op.pendingAtResult) {
            fail("a bridge reply said " + std::to_string(result.staged) + " staged while " +
                 std::to_string(op.pendingAtResult) + " were");
        }
        // With 2 succeeded commits at the start and 3 now, the reply must say 1, provided no other
        // act could have made one of them.
        const std::size_t made = succeededCommits() - op.commitsAtStart;
        if (op.exclusive && static_cast<std::size_t>(result.committed) != made) {
            fail("a bridge reply said " + std::to_string(result.committed) + " committed while " +
                 std::to_string(made) + " commits were made");
        }
        // Applies with auto-commit on as well: the committed count is for runs that were asked to
        // approve.
        if (!op.autoApprove && result.committed != 0) {
            fail("a bridge run that was not asked to approve committed");
        }
    }

    std::size_t succeededCommits() const {
        return static_cast<std::size_t>(std::count_if(commits_.begin(), commits_.end(),
                                                      [](const Commit& c) { return c.succeeded; }));
    }

    // ---- Watching the engine --------------------------------------------------------------

    int epochOfRequest(const std::vector<LLMMessage>& messages) {
        // Goes from the newest message back, so a request that carries a long history is filed
        // under the last thing the user said.
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if (it->role != "user" || !it->content) continue;
            for (const std::string& word : tokensIn(*it->content)) {
                if (word.starts_with("msg-") && epochs_.contains(word)) return epochs_[word];
            }
        }
        // Matches no open conversation, nor yesterday's -1, so words from a request without a
        // known user message are reported if they land.
        return -2;
    }

    void engineChanged(AgentEngine::Property property) {
        if (property == AgentEngine::Property::PendingChanges) {
            pendingChanged();
        } else if (property == AgentEngine::Property::Transcript) {
            transcriptChanged();
        }
    }

    void pendingChanged() {
        // Compares the list with shown_, the copy kept from the signal before, to find what is
        // new, what was replaced and what has gone.
        const std::vector<PendingChange>& now = engine_->pendingChanges();
        for (const PendingChange& change : now) {
            auto known = shown_.find(change.id);
            // The same id and version was dealt with at an earlier signal. A replaced change keeps
            // its id but has another version, and is recorded again.
            if (known != shown_.end() && known->second.version == change.version) continue;
            for (const std::string& word : tokensIn(change.newContent)) {
                // The word's epoch says which conversation's run wrote the content. During a
                // switch the epoch has not moved yet, so nothing is judged then.
                if (epochs_.contains(word) && epochs_[word] != epoch_ && !switching_) {
                    fail("a change staged by a run of another conversation (" + word +
                         ") landed in this one");
                }
            }
            // Keeps the first 40 versions for the approvals of older copies.
            if (seen_.size() < 40) seen_.push_back(change);
            versions_[change.id].push_back(
                Version{change.id, change.version, change.path, change.newContent});
        }
        for (const auto& [id, before] : shown_) {
            auto still = std::find_if(now.begin(), now.end(),
                                      [&](const PendingChange& c) { return c.id == id; });
            if (still != now.end()) continue;  // unchanged, or replaced by a newer version
            // A switch may clear the whole list, and a discard exactly the one change it names.
            if (switching_ || discarding_ == id) continue;
            const bool committed =
                std::any_of(commits_.begin(), commits_.end(), [&](const Commit& c) {
                    // commitFile() records a commit when the request arrives, before the reply
                    // goes out, so it is already here when the engine drops the change.
                    return c.succeeded && c.path == before.path && c.content == before.content;
                });
            if (!committed) {
                fail("the staged change to " + before.path + " (\"" + before.content + "\", v" +
                     std::to_string(before.version) +
                     ") left the list without being committed or discarded");
            }
        }
        // Refreshed only after the comparison above, which needs the list as it was before.
        shown_.clear();
        for (const PendingChange& change : now) {
            shown_[change.id] = Version{change.id, change.version, change.path, change.newContent};
        }
    }

    void transcriptChanged() {
        const std::vector<ChatMessage>& now = engine_->transcript();
        if (switching_) {
            // Each message known before must still be there with the same id and text. New ones
            // may have joined.
            if (reopening_) {
                for (const ChatMessage& message : transcript_) {
                    if (std::none_of(now.begin(), now.end(), [&](const ChatMessage& m) {
                            return m.id == message.id && m.text == message.text;
                        })) {
                        fail("reopening the open conversation dropped \"" + message.text + "\"");
                        break;
                    }
                }
            }
            transcript_ = now;
            return;
        }
        // Compares ids, not texts: a streamed message may grow in place, but the known messages
        // must keep their order at the front. The size is tested first because the comparison
        // reads now for the full length of the old transcript.
        const bool extends =
            now.size() >= transcript_.size() &&
            std::equal(transcript_.begin(), transcript_.end(), now.begin(),
                       [](const ChatMessage& a, const ChatMessage& b) { return a.id == b.id; });
        if (!extends) {
            fail(
                "the transcript lost or changed messages without a New Chat or an opened "
                "conversation");
        } else {
            // Reads the messages past the old end, reasoning included, since a late run could
            // leave either kind of text behind.
            for (std::size_t i = transcript_.size(); i < now.size(); ++i) {
                std::string text = now[i].text + " " + now[i].reasoning.value_or("");
                for (const std::string& word : tokensIn(text)) {
                    if (epochs_.contains(word) && epochs_[word] != epoch_) {
                        fail("\"" + word +
                             "\" of another conversation was written into the open one");
                    }
                }
            }
        }
        transcript_ = now;
    }

    // ---- Settling and checking ------------------------------------------------------------

    bool quiet() {
        // Every exchange still open is one the server holds for a client that still waits: none
        // is on its way, and none is being read.
        return !g_main_context_pending(nullptr) && qv::detail::threadJobsInFlight() == 0 &&
               HttpClient::exchangesInFlight() ==
                   static_cast<int>(rig_.server.heldForAWaitingClient()) &&
               model_->outstanding() == model_->held();
    }

    void settle() {
        // A limit in real time, so a program that hangs is reported with its open requests and
        // turns and does not block the run.
        const auto bound = std::chrono::steady_clock::now() + waitBound(std::chrono::seconds(60));
        // Wakes the blocking iteration at the end of the loop. Without it the loop could sleep on
        // with no event due, although quiet() had become true or the bound had passed.
        guint wake = g_timeout_add(
            10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        while (!failure_) {
            // Handles whatever is ready without blocking, since quiet() is false while events are
            // pending.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            if (quiet()) break;
            if (std::chrono::steady_clock::now() > bound) {
                fail("the program never came to rest (" +
                     std::to_string(HttpClient::exchangesInFlight()) + " requests in flight, " +
                     std::to_string(rig_.server.heldForAWaitingClient()) +
                     " of them held by GitHub, " + std::to_string(model_->outstanding()) +
                     " model turns, " + std::to_string(model_->held()) + " of them late)");
                break;
            }
            g_main_context_iteration(nullptr, TRUE);
        }
        // The loop leaves by break or by its condition, never by return, so the timer is removed
        // each time.
        g_source_remove(wake);
    }

    void check() {
        if (failure_) return;
        // A late reply excuses an act that is still open. The stricter checks below apply only
        // when nothing is held back.
        const bool lateReplies = model_->held() > 0 || rig_.server.heldForAWaitingClient() > 0;
        const bool wound = AgentEngineTestPeer::runsWoundDown(*engine_);
        if (!lateReplies) {
            for (const auto& op : ops_) {
                if (!op->finished)
                    fail(op->what + " never ended though nothing it waits for is late");
            }
            if (!wound) fail("a run is still going though nothing it waits for is late");
            if (isBusy(engine_->state())) {
                fail("the engine stays " + std::string(rawValue(engine_->state())) +
                     " after every run ended");
            }
        }
        // While a run or an act is under way the transcript and the context may differ for a
        // moment, so they are compared only at rest.
        if (wound &&
            std::all_of(ops_.begin(), ops_.end(), [](const auto& op) { return op->finished; })) {
            checkContext();
        }
        // Before the history has arrived store_ has not read the file, so there is no saved state
        // to compare with.
        if (historyArrived_) checkSaved();
    }

    // What the user said, in the order said, is what the model hears.
    void checkContext() {
        std::vector<std::string> said;
        for (const ChatMessage& message : engine_->transcript()) {
            if (message.role == ChatRole::User) said.push_back(message.text);
        }
        std::vector<std::string> heard;
        for (const LLMMessage& message : engine_->context()) {
            if (message.role != "user" || !message.content) continue;
            // Has the user role without being something the user said, so it has no partner in the
            // transcript.
            if (*message.content == "(screenshot of the live page)") continue;
            heard.push_back(*message.content);
        }
        if (said != heard) {
            fail("the transcript's user messages (" + std::to_string(said.size()) +
                 ") and the model's context (" + std::to_string(heard.size()) + ") disagree");
        }
    }

    // What is shown is what a reload reads back.
    void checkSaved() {
        // Saves what is shown and then writes it out, so the file read below is up to date.
        engine_->saveForLifecycle();
        store_->flush();
        // An empty chat has nothing that must be saved, and needs no identity either.
        if (engine_->transcript().empty()) return;
        if (!engine_->currentConversationID()) {
            fail("a conversation with messages has no saved identity");
            return;
        }
        // A second store reads the file itself. Asking store_ could answer from memory and hide a
        // bad write.
        ConversationStore reread(rig_.dir / "conversations.json");
        ConversationRef saved = reread.conversation(*engine_->currentConversationID());
        const std::vector<ChatMessage>& shown = engine_->transcript();
        // The sizes are compared first, since std::equal is given no end for the saved messages
        // and would read past a shorter list.
        const bool same = saved && saved->messages.size() == shown.size() &&
                          std::equal(shown.begin(), shown.end(), saved->messages.begin(),
                                     [](const ChatMessage& a, const ChatMessage& b) {
                                         return a.id == b.id && a.role == b.role &&
                                                a.text == b.text && a.reasoning == b.reasoning;
                                     });
        if (!same) fail("the open conversation read back from disk differs from what is shown");
    }

    void fail(std::string what) {
        // Keeps the first failure, as later ones may only follow from it. Setting it also ends
        // settle() and the steps in run().
        if (failure_) return;
        failure_ = std::move(what);
        log("  BROKEN: " + *failure_);
    }
    void log(std::string line) { log_.push_back(std::move(line)); }

    // Declared first, so it is built before the members that use its settings, browser and server,
    // and destroyed after them.
    engine::EngineRig rig_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::uint64_t seed_;
    int steps_;
    Rng rng_;
    // Its own sequence, so the number of requests made does not shift the choice of acts. It reads
    // seed_, which is declared above it and therefore already set.
    Rng githubRng_{seed_ ^ 0x5DEECE66DULL};
    std::shared_ptr<AgentEngine> engine_;
    std::shared_ptr<ConversationStore> store_;
    std::shared_ptr<SimModel> model_;
    sigc::connection engineConnection_;
    sigc::connection loadedConnection_;
    // The fake repository by path. It changes only when a commit succeeds.
    std::map<std::string, std::string> repo_;
    std::map<std::string, std::string> shas_;
    std::vector<Commit> commits_;
    std::vector<std::shared_ptr<Op>> ops_;
    // The staged list as the last signal left it, by change id.
    std::map<Uuid, Version> shown_;
    // Every version each change was staged in, oldest first.
    std::map<Uuid, std::vector<Version>> versions_;
    // Copies that are never removed, so they can name changes long since replaced or gone.
    std::vector<PendingChange> seen_;
    std::vector<ChatMessage> transcript_;
    // The epoch in which each numbered word was written, filled by the acts and by the model.
    std::map<std::string, int> epochs_;
    // Number of the conversation now open, raised at each switch and never lowered.
    int epoch_ = 0;
    bool switching_ = false;
    bool reopening_ = false;
    bool historyArrived_ = false;
    std::optional<Uuid> discarding_;
    std::optional<std::string> failure_;
    std::vector<std::string> log_;
};

}  // namespace

// steps shapes the run as well as the seed does: the history is forced in once half of them have
// passed, so with 40 steps it comes at step 21 at the latest.
std::optional<std::string> runSeed(std::uint64_t seed, int steps) {
    Simulation simulation(seed, steps);
    return simulation.run();
}

}  // namespace qv::test::simulation
