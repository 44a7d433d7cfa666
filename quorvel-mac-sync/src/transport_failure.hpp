#pragma once
// libcurl's failure codes, told to the user in the words and with the error numbers the macOS URL loading
// system uses, so both builds report the same sentence for the same trouble.

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace quorvel_mac_sync {

struct TransportFailure {
  std::string_view reason;
  int code;  // the URL loading system's number for it

  friend bool operator==(const TransportFailure&, const TransportFailure&) = default;
};

// `idle_expired` tells apart an abort by our own idle watch from any other callback abort.
TransportFailure classify_failure(CURLcode code, bool idle_expired);

// "无法连接到同步服务（reason，错误 code）".
std::string connection_failure_text(const TransportFailure& failure);

}  // namespace quorvel_mac_sync
