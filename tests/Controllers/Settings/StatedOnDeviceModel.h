#pragma once

#include "Platform/Core/OnDeviceModel.h"

namespace qv::test {

// An on-device model in whatever state a test sets, which counts the searches asked of it.
class StatedOnDeviceModel final : public OnDeviceModel {
public:
    explicit StatedOnDeviceModel(OnDeviceStatus status = {}) : status_(std::move(status)) {}

    OnDeviceAvailability availability() const override { return status_.availability; }
    OnDeviceStatus status() const override { return status_; }
    void lookInBackground() override { ++looks; }
    Task<Result<std::string>> respond(std::string, std::string, Cancellable) override {
        co_return fail(ErrorCode::Unavailable);
    }

    // Takes the new state and tells the model's observers.
    void set(OnDeviceStatus status) {
        status_ = std::move(status);
        changed_.emit();
    }

    int looks = 0;

private:
    OnDeviceStatus status_;
};

}  // namespace qv::test
