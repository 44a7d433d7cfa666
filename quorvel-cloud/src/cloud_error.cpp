/*
 * Builds the two errors that arise on the client side: a failed transport, whose own text is kept
 * in the details under "transport", and an answer that could not be understood, which has null
 * details.
 */
#include "quorvel_cloud/cloud_error.hpp"

#include "quorvel_cloud/texts.hpp"

namespace quorvel_cloud {

CloudError CloudError::network(std::string_view transport_text) {
  return CloudError{"network", std::string(texts::network_error),
                    nlohmann::json{{"transport", std::string(transport_text)}}};
}

CloudError CloudError::protocol() { return CloudError{"protocol", std::string(texts::protocol_error), nullptr}; }

}  // namespace quorvel_cloud
