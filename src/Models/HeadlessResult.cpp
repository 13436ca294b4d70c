/*
 * Converts a run's result to JSON and back, leaving the error key out when there is no error.
 */
#include "Models/HeadlessResult.h"

namespace qv {

void to_json(Json& j, const HeadlessResult& r) {
    j = Json::object();
    j["ok"] = r.ok;
    j["reply"] = r.reply;
    j["committed"] = r.committed;
    j["staged"] = r.staged;
    if (r.error) j["error"] = *r.error;
}

void from_json(const Json& j, HeadlessResult& r) {
    // Filled apart and moved into r last, so a read that throws leaves r unchanged.
    HeadlessResult out;
    out.ok = j.at("ok").get<bool>();
    out.reply = j.at("reply").get<std::string>();
    out.committed = j.at("committed").get<int>();
    out.staged = j.at("staged").get<int>();
    if (auto it = j.find("error"); it != j.end()) out.error = it->get<std::string>();
    r = std::move(out);
}

}  // namespace qv
