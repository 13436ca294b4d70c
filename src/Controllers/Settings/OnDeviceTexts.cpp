/*
 * Turns the on-device model's status into the wording, symbols and colours that the settings tabs
 * show. The functions keep no state and work from their arguments alone. card() returns at its
 * first matching test, so the order of the tests decides what is shown when several parts of the
 * status are set. It uses shownModel to bound a runtime's model name and addressList to join
 * addresses into a sentence.
 */
#include "Controllers/Settings/OnDeviceTexts.h"

#include "Platform/Core/Text.h"

namespace qv::on_device_texts {

std::string addressList(const std::vector<std::string>& addresses, const char* conjunction) {
    std::string out;
    for (size_t i = 0; i < addresses.size(); ++i) {
        // The separator is written before each entry but the first. With three entries and "or", i
        // = 1 adds ", " because 2 is not 3, and i = 2 adds " or " because 3 equals 3.
        if (i > 0) out += i + 1 == addresses.size() ? std::string(" ") + conjunction + " " : ", ";
        out += addresses[i];
    }
    return out;
}

std::string shownModel(std::string_view model) {
    // Read no further than the shown characters can reach.
    const std::string_view head = model.substr(0, kShownModelCharacters * 8);
    // head is at most 80 * 8 = 640 bytes. A 1000-byte name is therefore cut, fails the size test
    // and gets the ellipsis without its characters being counted. An uncut name of 80 characters
    // is shown whole; one of 81 keeps the first 80 and gains the ellipsis.
    if (head.size() == model.size() && text::graphemeCount(head) <= kShownModelCharacters) {
        return text::forDisplay(model);
    }
    return text::forDisplay(text::graphemePrefix(head, kShownModelCharacters)) + "\u2026";
}

OnDeviceCard card(const OnDeviceStatus& status) {
    // Tested ahead of availability, so the ownership message wins whatever else the status says.
    if (status.notOwned) {
        return {"xmark.seal.fill", Theme::Accent::Amber, "Unavailable",
                "QV_ONDEVICE_URL names a server at " + status.address +
                    " whose port belongs to another user of this computer, so no prompt is sent "
                    "to it. Start your own local model server there, or point QV_ONDEVICE_URL "
                    "at one."};
    }
    switch (status.availability) {
        case OnDeviceAvailability::Available:
            // The three Available texts go from most to least known: a model name, then only an
            // address, then neither.
            if (!status.model.empty()) {
                return {"checkmark.seal.fill", Theme::Accent::Green, "Available",
                        "Using " + shownModel(status.model) + " from the local model runtime at " +
                            status.address + ". On-device inference is ready."};
            }
            if (!status.address.empty()) {
                return {"checkmark.seal.fill", Theme::Accent::Green, "Available",
                        "Using the local model server at " + status.address +
                            ", named by QV_ONDEVICE_URL. On-device inference is ready."};
            }
            return {"checkmark.seal.fill", Theme::Accent::Green, "Available",
                    "An on-device model is active on this computer. On-device inference is "
                    "ready."};
        case OnDeviceAvailability::NotEnabled:
            return {"xmark.seal.fill", Theme::Accent::Amber, "Unavailable",
                    "QV_ONDEVICE_URL is set but names no local model server on this computer. "
                    "Point it at a loopback address, such as http://127.0.0.1:11434/v1."};
        // Leaves the switch so that the tests below can tell a search still running from one that
        // found nothing.
        case OnDeviceAvailability::NotSupported:
            break;
    }
    // Comes before the noneAnswered tests, so if both flags are set the card says that the search
    // is under way.
    if (status.looking) {
        return {
            "magnifyingglass", Theme::Accent::Neutral, "Looking",
            "Looking for a local model runtime at " + addressList(status.candidates, "and") + "."};
    }
    // An empty list needs its own sentence, since addressList would return nothing and the text
    // below would name no address.
    if (status.noneAnswered && status.tried.empty()) {
        return {"xmark.seal.fill", Theme::Accent::Amber, "Unavailable",
                "No local model runtime answered: there was no address to try. Name one with "
                "QV_ONDEVICE_URL."};
    }
    if (status.noneAnswered) {
        return {"xmark.seal.fill", Theme::Accent::Amber, "Unavailable",
                "No local model runtime answered at " + addressList(status.tried, "or") +
                    ". Start one that serves an OpenAI-compatible API with a model (such as "
                    "Ollama, a llama.cpp server or LM Studio), or name another with "
                    "QV_ONDEVICE_URL, then open this tab again."};
    }
    // What remains is a status that is neither looking nor marked as unanswered.
    return {"xmark.seal.fill", Theme::Accent::Amber, "Unavailable",
            "On-device inference needs a local model runtime on this computer that serves an "
            "OpenAI-compatible API, such as Ollama, a llama.cpp server or LM Studio."};
}

SettingsLine providerStatus(OnDeviceAvailability availability) {
    // NotEnabled and NotSupported share the warning below; only card() tells them apart.
    if (availability == OnDeviceAvailability::Available) {
        return {"An on-device model is available on this computer.", "checkmark.circle.fill",
                Theme::success};
    }
    return {
        "An on-device model isn't available (requires a local model runtime on this "
        "computer).",
        "exclamationmark.triangle.fill", Theme::warning};
}

}  // namespace qv::on_device_texts
