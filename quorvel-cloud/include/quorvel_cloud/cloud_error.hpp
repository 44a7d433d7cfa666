#pragma once
// The one error value of every cloud call. The gateway copies code, message and details unchanged into its answer.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvel_cloud {

struct CloudError {
  std::string code;        // the service's own code, or "network" / "protocol" made by the client
  std::string message;     // a finished Chinese sentence for the user
  nlohmann::json details;  // null when there are none

  // No HTTP answer arrived; the transport's text is kept under details.transport.
  static CloudError network(std::string_view transport_text);
  // The service answered something this client cannot read.
  static CloudError protocol();

  bool is_unauthorized() const { return code == "unauthorized"; }
  friend bool operator==(const CloudError&, const CloudError&) = default;
};

}  // namespace quorvel_cloud
