#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv {

// The top bar's popovers, at most one open at a time.
enum class TopBarPopoverKind { Project, Navigation, Model, Status, Overflow };

inline constexpr std::array<TopBarPopoverKind, 5> kAllPopoverKinds{
    TopBarPopoverKind::Project, TopBarPopoverKind::Navigation, TopBarPopoverKind::Model,
    TopBarPopoverKind::Status, TopBarPopoverKind::Overflow};

std::string_view rawValue(TopBarPopoverKind kind);
std::optional<TopBarPopoverKind> popoverKindFromRawValue(std::string_view text);

}  // namespace qv
