#pragma once
// The change set of an import review or a cloud restore, as the library service carries it to the store.

#include <vector>

#include "quorvel_core/command.hpp"

namespace quorvel_runtime::review {

struct ReviewPlan {
  std::vector<quorvel_core::Command> expected;    // the complete library, in id order, the review was computed on
  std::vector<quorvel_core::Command> inserts;     // commands to add
  std::vector<quorvel_core::Command> overwrites;  // commands that replace stored ones (their id and revision)
  bool replace_all = false;                       // the review mode that first removes every stored command
};

}  // namespace quorvel_runtime::review
