#pragma once
// An in-memory stand-in for the cloud sync service's /v1/ API on 127.0.0.1, with hooks for the tests: sign-in
// codes, revoking every token, taking snapshots, serving update manifests, and the log of every request the
// service received (to check that it only ever saw ciphertext).

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/loopback_server.hpp"

namespace quorvel_mac_sync::testing {

struct LoggedRequest {
  std::string method;
  std::string target;  // path and query
  std::string authorization;
  std::string user_agent;
  std::string accept;
  std::string body;
};

class FakeCloud {
 public:
  FakeCloud();
  FakeCloud(const FakeCloud&) = delete;
  FakeCloud& operator=(const FakeCloud&) = delete;

  std::string base_url() const { return server_.base_url(); }

  // The code the last "email/start" sent to that address.
  std::optional<std::string> sign_in_code(const std::string& email);
  // Gives the account (created when missing) a sign-in password.
  void set_password(const std::string& email, const std::string& password);
  // Every bearer token stops being accepted.
  void revoke_tokens();
  // Freezes the space's current records as a snapshot of `day`; returns its id.
  std::string take_snapshot(const std::string& space_id, const std::string& day);
  // What GET `path` answers (for the update manifests); anything not set is 404.
  void serve(const std::string& path, int status, std::string body);

  // Record pages hold at most `limit` records, whatever the client asks for.
  void cap_pages(std::size_t limit);
  // Once the first page of a space has been served, its first record changes again (a new revision of the same
  // content), as when its device syncs during a restore; the next pages bring it once more.
  void renew_after_first_page();

  bool has_account(const std::string& email);
  std::optional<nlohmann::json> key_envelope(const std::string& email);
  // The Base64 ciphertexts the service keeps: records, trash, snapshots, device names.
  std::vector<std::string> stored_ciphertexts();
  std::vector<LoggedRequest> requests();
  void clear_requests();

 private:
  struct Record {
    std::int64_t rev = 0;
    std::uint64_t seq = 0;
    std::optional<std::string> ciphertext;
    std::optional<std::string> last_ciphertext;  // what the trash shows once deleted
    bool deleted = false;
    std::string updated_at;
  };
  struct Snapshot {
    std::string id;
    std::string day;
    std::uint64_t seq = 0;
    std::vector<std::pair<std::string, Record>> records;
  };
  struct Space {
    std::string id;
    std::string device_id;
    std::uint64_t seq = 0;
    std::map<std::string, Record> records;
    std::vector<Snapshot> snapshots;
  };
  struct Device {
    std::string id;
    std::string name_ciphertext;
    std::string platform;
    std::string install_id_hash;
    std::optional<std::string> removed_at;
    std::optional<std::string> last_sync_at;
  };
  struct Account {
    std::string id;
    std::string email;
    std::optional<std::string> password;
    std::optional<nlohmann::json> envelope;
    std::vector<Device> devices;
    std::vector<Space> spaces;
  };
  struct Token {
    std::string account_id;
    std::optional<std::string> device_id;
  };
  struct Reply {
    int status = 200;
    nlohmann::json body;
  };

  void route();
  Reply handle(const httplib::Request& request);
  Reply handle_signed_in(const httplib::Request& request, const std::string& token, const nlohmann::json& body);
  Account* account_by_email(const std::string& email);
  Account* account_by_id(const std::string& id);
  Account& create_account(const std::string& email);
  nlohmann::json login(Account& account, bool is_new);
  nlohmann::json me(const Account& account, const Token& token) const;
  nlohmann::json device_json(const Device& device, const Token& token) const;
  nlohmann::json space_json(const Space& space) const;
  std::string next_id(const char* prefix);
  std::string now_text();

  std::mutex mutex_;
  std::optional<std::size_t> page_cap_;
  bool renew_after_first_page_ = false;
  std::map<std::string, Account> accounts_;  // by id
  std::map<std::string, Token> tokens_;
  std::map<std::string, std::string> codes_;  // by e-mail
  std::map<std::string, std::pair<int, std::string>> files_;
  std::vector<LoggedRequest> log_;
  std::uint64_t counter_ = 0;
  LoopbackServer server_;
};

}  // namespace quorvel_mac_sync::testing
