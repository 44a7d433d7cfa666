/*
 * Sorts a libcurl result into one of a few kinds of trouble, each a reason text paired with an
 * error number, and puts such a pair into the sentence the user reads. The two steps are separate
 * calls: one picks the pair, the other fills it into a template. Neither keeps state.
 */
#include "transport_failure.hpp"

#include "quorvel_mac_sync/texts.hpp"

namespace quorvel_mac_sync {

// The URL loading system's numbers for the kinds of trouble (NSURLError…).
namespace url_error {
constexpr int unknown = -1;
constexpr int timed_out = -1001;
constexpr int cannot_find_host = -1003;
constexpr int cannot_connect = -1004;
constexpr int connection_lost = -1005;
constexpr int secure_connection_failed = -1200;
constexpr int certificate_untrusted = -1202;
constexpr int client_certificate_required = -1206;
}  // namespace url_error

TransportFailure classify_failure(CURLcode code, bool idle_expired) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return {texts::reason_timed_out, url_error::timed_out};
    case CURLE_ABORTED_BY_CALLBACK:
      // A callback abort without the flag leaves the switch and gets the general network reason
      // with -1; with it, a stalled transfer reads just like curl's own time-out, -1001.
      if (idle_expired) return {texts::reason_timed_out, url_error::timed_out};
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return {texts::reason_host_not_found, url_error::cannot_find_host};
    case CURLE_COULDNT_CONNECT: return {texts::reason_cannot_connect, url_error::cannot_connect};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return {texts::reason_connection_lost, url_error::connection_lost};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE: return {texts::reason_secure_connection, url_error::certificate_untrusted};
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CLIENTCERT: return {texts::reason_secure_connection, url_error::client_certificate_required};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED: return {texts::reason_secure_connection, url_error::secure_connection_failed};
    default: break;
  }
  return {texts::reason_network, url_error::unknown};
}

std::string connection_failure_text(const TransportFailure& failure) {
  std::string text(texts::connection_failed_template);
  // Both searches look for the same "{}": the first replacement uses up the earlier one, so the
  // number lands in the second. The template must hold two, since replace() throws
  // std::out_of_range when find() comes back empty-handed.
  text.replace(text.find("{}"), 2, failure.reason);
  text.replace(text.find("{}"), 2, std::to_string(failure.code));
  return text;
}

}  // namespace quorvel_mac_sync
