// Feeds arbitrary bytes through the bridge's line reader, login check, request parser and
// dispatcher, as a hostile local client would.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "Services/Bridge/BridgeProtocol.h"

namespace {

class Host : public qv::BridgeHost {
public:
    bool ready() const override { return true; }
    std::vector<qv::BridgeSite> sites() const override {
        return {{"Blog", "acme", "blog", "main", "Hugo", "Netlify", true}};
    }
    void activateSite(size_t) override {}
    void setModel(const std::string&) override {}
    qv::Task<qv::HeadlessResult> runHeadless(std::string prompt, bool) override {
        co_return qv::HeadlessResult{.ok = true, .reply = prompt};
    }
    qv::Task<qv::Result<qv::BridgeDebugReply, std::string>> debug(std::string target) override {
        co_return qv::BridgeDebugReply{"/x", target, "#"};
    }
};

qv::Task<void> answer(std::shared_ptr<Host> host, qv::Json request, std::string* out) {
    qv::Task<qv::Json> reply = qv::bridge::dispatch(host, std::move(request));
    qv::Json value = co_await reply;
    *out = qv::bridge::replyLine(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto host = std::make_shared<Host>();
    qv::BridgeLineReader reader;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first byte picks how the input is split into reads.
    size_t step = size > 0 ? (data[0] % 64) + 1 : 1;
    for (size_t pos = 0; pos < input.size(); pos += step) {
        reader.push(input.substr(pos, step));
        for (auto outcome = reader.next(); outcome.kind == qv::BridgeLineReader::Kind::Line;
             outcome = reader.next()) {
            (void)qv::bridge::checkAuthLine(outcome.line, "0123456789abcdef");
            if (auto request = qv::bridge::parseRequest(outcome.line)) {
                std::string reply;
                // The host never suspends, so the reply is ready when detach returns.
                qv::detach(answer(host, std::move(*request), &reply));
                if (reply.find('\n') != std::string::npos) __builtin_trap();
            }
        }
    }
    (void)reader.finish();
    return 0;
}
