#pragma once

#include <functional>
#include <string>

#include "Platform/Core/Uuid.h"

namespace qv {

class WebView;

// Makes the live page a preview shows: a fresh managed web view loading `url`.
using PreviewPages = std::function<WebView*(const std::string& url, const Uuid& reloadToken)>;

}  // namespace qv
