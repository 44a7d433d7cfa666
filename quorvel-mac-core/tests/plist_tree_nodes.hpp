#pragma once

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>

namespace quorvel_mac_core::testing {

// The nodes of a parsed tree, a dictionary's keys among them: what the count before parsing must match.
inline std::uint64_t nodes_of(plist_t node) {
  std::uint64_t count = 1;
  if (plist_get_node_type(node) == PLIST_ARRAY) {
    for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i) count += nodes_of(plist_array_get_item(node, i));
  } else if (plist_get_node_type(node) == PLIST_DICT) {
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    for (;;) {
      char* key = nullptr;
      plist_t value = nullptr;
      plist_dict_next_item(node, iter, &key, &value);
      if (key == nullptr) break;
      count += 1 + nodes_of(value);
      free(key);
    }
    free(iter);
  }
  return count;
}

}  // namespace quorvel_mac_core::testing
