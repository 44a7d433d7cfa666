#include "quorvel_mac_sync/url_session_http.hpp"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "quorvel_mac_sync/texts.hpp"
#include "transport_failure.hpp"

namespace quorvel_mac_sync {
namespace {

using quorvel_cloud::HttpHeaders;
using quorvel_cloud::HttpRequest;
using quorvel_cloud::HttpResponse;
using Clock = std::chrono::steady_clock;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::atexit(curl_global_cleanup);
  });
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// An HTTP token (method or header name): visible ASCII without separators.
bool is_token(std::string_view text) {
  static constexpr std::string_view separators = "()<>@,;:\\\"/[]?={} \t";
  return !text.empty() && std::ranges::all_of(text, [](unsigned char c) {
    return c > 0x20 && c < 0x7f && separators.find(static_cast<char>(c)) == std::string_view::npos;
  });
}

// A header value must not smuggle a line end (or a NUL) into the request.
bool is_safe_value(std::string_view text) {
  return std::ranges::none_of(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// What one request gathers while curl runs; the callbacks reach it through their user pointer.
struct Exchange {
  std::size_t max_body = 0;
  std::chrono::milliseconds idle{};
  HttpHeaders headers;
  std::string body;
  bool oversized = false;
  bool idle_expired = false;
  curl_off_t last_down = 0;
  curl_off_t last_up = 0;
  Clock::time_point last_progress = Clock::now();
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  std::size_t n = size * count;
  if (n > exchange->max_body - exchange->body.size()) {
    exchange->oversized = true;
    return 0;  // aborts the transfer
  }
  exchange->body.append(data, n);
  return n;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.empty()) return n;
  if (line.starts_with("HTTP/")) {
    // A new status line starts a new answer (an interim 1xx is not the one returned).
    exchange->headers.clear();
    return n;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !exchange->headers.empty()) {
    // An obsolete folded line continues the previous header's value.
    std::string& value = exchange->headers.back().second;
    value += ' ';
    value += trim(line);
    return n;
  }
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return n;  // the blank line at the end, or noise
  exchange->headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* exchange = static_cast<Exchange*>(user);
  auto now = Clock::now();
  if (down != exchange->last_down || up != exchange->last_up) {
    exchange->last_down = down;
    exchange->last_up = up;
    exchange->last_progress = now;
    return 0;
  }
  if (now - exchange->last_progress >= exchange->idle) {
    exchange->idle_expired = true;
    return 1;  // aborts the transfer
  }
  return 0;
}

// The request's headers as the URL session would send them: the user agent first, then each given pair, a
// later pair replacing the value of an earlier one with the same name (letter case aside).
std::expected<HttpHeaders, std::string> merge_headers(const HttpHeaders& given) {
  HttpHeaders merged{{"User-Agent", std::string(quorvel_cloud::user_agent)}};
  for (const auto& [name, value] : given) {
    if (!is_token(name) || !is_safe_value(value)) {
      return std::unexpected(connection_failure_text(classify_failure(CURLE_BAD_FUNCTION_ARGUMENT, false)));
    }
    auto same = std::ranges::find_if(merged, [&](const auto& pair) { return equal_ignoring_case(pair.first, name); });
    if (same != merged.end()) {
      same->second = value;
    } else {
      merged.emplace_back(name, value);
    }
  }
  return merged;
}

std::expected<CurlPtr<curl_slist>, std::string> header_list(const HttpHeaders& headers) {
  curl_slist* list = nullptr;
  auto add = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (next == nullptr) return false;
    list = next;
    return true;
  };
  bool ok = true;
  bool has_content_type = false;
  for (const auto& [name, value] : headers) {
    if (equal_ignoring_case(name, "Content-Type")) has_content_type = true;
    // "Name;" is curl's way to send a header with an empty value.
    ok = ok && add(value.empty() ? name + ";" : name + ": " + value);
  }
  // curl would add these of its own accord: a form content type for body-less POSTs, and "Expect: 100-continue"
  // for larger bodies, which some servers answer slowly or not at all.
  if (!has_content_type) ok = ok && add("Content-Type:");
  ok = ok && add("Expect:");
  CurlPtr<curl_slist> owned(list);
  if (!ok) return std::unexpected(connection_failure_text(classify_failure(CURLE_OUT_OF_MEMORY, false)));
  return owned;
}

// curl's own sockets would be inherited by any child process; ours are close-on-exec.
curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) {
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

long milliseconds(std::chrono::milliseconds value) { return static_cast<long>(value.count()); }

}  // namespace

UrlSessionHttp::UrlSessionHttp(const quorvel_cloud::ServerUrl& server, TransportLimits limits,
                               std::optional<std::filesystem::path> trusted_ca_file)
    : server_(server), base_url_(server.base_url()), limits_(limits), trusted_ca_file_(std::move(trusted_ca_file)) {
  init_curl_once();
}

std::expected<HttpResponse, std::string> UrlSessionHttp::send(const HttpRequest& request) {
  // A path that does not begin with "/" would let its text run into the host name.
  if (!request.path.starts_with('/')) return std::unexpected(std::string(texts::invalid_address));
  CurlPtr<CURLU> url(curl_url());
  std::string text = base_url_ + request.path;
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return std::unexpected(std::string(texts::invalid_address));
  }
  {
    char* host = nullptr;
    bool same_host =
        curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host != nullptr && server_.host == host;
    curl_free(host);
    if (!same_host) return std::unexpected(std::string(texts::invalid_address));
  }
  if (!is_token(request.method)) return std::unexpected(std::string(texts::invalid_address));

  auto headers = merge_headers(request.headers);
  if (!headers) return std::unexpected(std::move(headers.error()));
  auto list = header_list(*headers);
  if (!list) return std::unexpected(std::move(list.error()));

  CurlPtr<CURL> handle(curl_easy_init());
  if (!handle) return std::unexpected(connection_failure_text(classify_failure(CURLE_FAILED_INIT, false)));
  CURL* h = handle.get();

  Exchange exchange;
  exchange.max_body = limits_.max_body;
  exchange.idle = limits_.idle;

  curl_easy_setopt(h, CURLOPT_CURLU, url.get());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_socket);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty proxy switches off every proxy, those named by the environment included.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (trusted_ca_file_) {
    curl_easy_setopt(h, CURLOPT_CAINFO, trusted_ca_file_->c_str());
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(limits_.connect));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, milliseconds(limits_.total));
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &exchange);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.max_body));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list->get());

  // Plain http names the loopback test server; "localhost" is pinned to the loopback addresses so that no
  // resolver can point it elsewhere.
  CurlPtr<curl_slist> resolve;
  if (server_.is_loopback_http() && server_.host == "localhost") {
    std::string entry = "localhost:" + std::to_string(server_.port) + ":127.0.0.1,[::1]";
    resolve.reset(curl_slist_append(nullptr, entry.c_str()));
    curl_easy_setopt(h, CURLOPT_RESOLVE, resolve.get());
  }

  const std::string empty_body;
  const std::string& body = request.body ? *request.body : empty_body;
  if (request.method == "GET" && !request.body) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // A DELETE without a body stays without one; every other method sends its body, empty or not.
    if (request.body || request.method != "DELETE") {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    }
  }

  CURLcode code = curl_easy_perform(h);
  if (exchange.oversized || code == CURLE_FILESIZE_EXCEEDED) {
    return std::unexpected(std::string(texts::response_too_large));
  }
  if (code != CURLE_OK) return std::unexpected(connection_failure_text(classify_failure(code, exchange.idle_expired)));

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  HttpResponse response;
  response.status = status >= 0 && status <= 65535 ? static_cast<std::uint16_t>(status) : 0;
  response.headers = std::move(exchange.headers);
  response.body = std::move(exchange.body);
  return response;
}

std::expected<std::unique_ptr<quorvel_cloud::Http>, std::string> make_transport(
    const quorvel_cloud::ServerUrl& server) {
  return std::make_unique<UrlSessionHttp>(server);
}

}  // namespace quorvel_mac_sync
