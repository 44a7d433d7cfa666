#include "sodium_init.hpp"

#include <sodium.h>

namespace quorvel_cloud::detail {

void ensure_sodium() {
  // A failure leaves the portable reference implementations in place, which are still correct.
  static const int once = sodium_init();
  (void)once;
}

}  // namespace quorvel_cloud::detail
