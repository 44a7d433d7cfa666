// The engine's search and launch services backed by the unified index, the built-in system items, path queries
// and the launch-plan builders.
#pragma once

#include <memory>

#include "quorvel_mac_core/search_services.hpp"

namespace quorvel_mac_core::search {

std::shared_ptr<engine::SearchServices> make_search_services();

}  // namespace quorvel_mac_core::search
