#pragma once

#include <functional>
#include <string>

#include "Platform/Core/Uuid.h"

namespace qv {

class PreviewPage;

// Makes the live page a preview shows: a fresh managed web view loading `url`.
using PreviewPages = std::function<PreviewPage*(const std::string& url, const Uuid& reloadToken)>;

}  // namespace qv
