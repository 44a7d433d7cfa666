#pragma once
// The app delegate's fixed user-visible texts.

#include <string_view>

namespace quorvel_app::app::texts {

inline constexpr std::string_view servicesNothingSelected = "没有选中可以添加的文件或文件夹";

}  // namespace quorvel_app::app::texts
