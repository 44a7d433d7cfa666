/*
 * Answers the sync service's HTTP interface from memory. Every request goes through handle, which
 * logs it, serves preset manifest files, runs the sign-in routes and checks the bearer token
 * before handle_signed_in does the rest. Accounts own their devices and spaces, while tokens name
 * an account by id and may be bound to one of its devices. Requests and the tests' own calls share
 * this state under mutex_; the lookup, login and JSON helpers take no lock and rely on their
 * caller holding it.
 */
#include "support/fake_cloud.hpp"

#include <algorithm>
#include <ctime>

namespace quorvel_mac_sync::testing {
namespace {

using nlohmann::json;

// The JSON library turns a list of pairs that begin with a string into an object, so this yields
// {"error":{"code":...,"message":...}}.
json error_body(const std::string& code, const std::string& message) {
  return {{"error", {{"code", code}, {"message", message}}}};
}

// A missing header becomes an empty string, both in the log and in the token check.
std::string header(const httplib::Request& request, const char* name) {
  return request.has_header(name) ? request.get_header_value(name) : std::string();
}

// "/v1/spaces/s1/records" as {"v1", "spaces", "s1", "records"}.
std::vector<std::string> segments_of(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 1;
  // With <= a trailing slash adds an empty last segment: "/v1/" gives {"v1", ""}. Such a path has
  // a different size and does not match the route without the slash.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    segments.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

std::optional<std::string> text_member(const json& body, const char* key) {
  // A value of the wrong type counts as missing, so callers answer with an error instead of
  // throwing. The object test must come first, since the lookups behind it need an object.
  if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return std::nullopt;
  return body[key].get<std::string>();
}

}  // namespace

FakeCloud::FakeCloud() {
  // The routes have to be in place before the server starts to accept requests.
  route();
  server_.start();
}

void FakeCloud::route() {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    Reply reply = handle(request);
    response.status = reply.status;
    // A string body is sent as raw bytes and anything else as JSON. The 204 replies use an empty
    // string so that no JSON text is sent with them.
    if (reply.body.is_string()) {
      response.set_content(reply.body.get<std::string>(), "application/octet-stream");
    } else {
      response.set_content(reply.body.dump(), "application/json");
    }
  };
  // One handler takes every path for these five methods, so requests to unknown paths are logged
  // too and get the 404 from handle_signed_in or the 401 before it.
  server_.http().Get(".*", handler).Post(".*", handler).Put(".*", handler).Patch(".*", handler).Delete(".*", handler);
}

FakeCloud::Reply FakeCloud::handle(const httplib::Request& request) {
  // Held for the whole request, including handle_signed_in, so no test call can change the maps
  // while references into them are in use.
  std::lock_guard lock(mutex_);
  // Logged before any check, so refused requests appear as well. The target keeps the query, which
  // path leaves out.
  log_.push_back({request.method, request.target, header(request, "Authorization"), header(request, "User-Agent"),
                  header(request, "Accept"), request.body});

  // Comes before the token check, so manifest files need no sign-in. A path no test has set gives
  // a plain 404.
  if (request.method == "GET" && request.path.starts_with("/manifest/")) {
    auto file = files_.find(request.path);
    if (file == files_.end()) return {404, std::string("not found")};
    return {file->second.first, file->second.second};
  }

  json body = json::object();
  if (!request.body.empty()) {
    // With exceptions switched off, a parse error comes back as a discarded value and can be
    // answered with 400.
    body = json::parse(request.body, nullptr, false);
    if (body.is_discarded()) return {400, error_body("bad_request", "请求格式不正确")};
  }
  const std::string& path = request.path;

  if (request.method == "POST" && path == "/v1/auth/email/start") {
    auto email = text_member(body, "email");
    if (!email) return {400, error_body("bad_request", "缺少邮箱")};
    // The remainder is below 900000, so the code always has six digits: counter 1 gives 100000 +
    // 7919 = 107919. Asking again replaces the earlier code for that address.
    codes_[*email] = std::to_string(100000 + (++counter_ * 7919) % 900000);
    return {200, json::object()};
  }
  if (request.method == "POST" && path == "/v1/auth/email/verify") {
    auto email = text_member(body, "email");
    auto code = text_member(body, "code");
    // A missing email is mapped to end(), so the test below covers it together with an address
    // that was sent no code, and sent is not dereferenced in either case.
    auto sent = email ? codes_.find(*email) : codes_.end();
    if (!code || sent == codes_.end() || sent->second != *code) {
      return {401, error_body("unauthorized", "验证码不正确或已过期")};
    }
    // A code works once; a wrong attempt leaves it in place.
    codes_.erase(sent);
    Account* account = account_by_email(*email);
    // Must be settled before create_account runs, because login reports it as isNewAccount.
    bool is_new = account == nullptr;
    return {200, login(is_new ? create_account(*email) : *account, is_new)};
  }
  if (request.method == "POST" && path == "/v1/auth/password/login") {
    auto email = text_member(body, "email");
    auto password = text_member(body, "password");
    Account* account = email ? account_by_email(*email) : nullptr;
    // An account without a password differs from any text, so it is refused with the same answer
    // as an unknown address or a wrong password.
    if (account == nullptr || !password || account->password != *password) {
      return {401, error_body("unauthorized", "邮箱或密码不正确")};
    }
    return {200, login(*account, false)};
  }

  std::string authorization = header(request, "Authorization");
  std::string token = authorization.starts_with("Bearer ") ? authorization.substr(7) : std::string();
  // The contains test keeps operator[] from inserting an entry for an unknown token. A token whose
  // account no longer exists is refused as well.
  if (!tokens_.contains(token) || account_by_id(tokens_[token].account_id) == nullptr) {
    return {401, error_body("unauthorized", "登录已失效，请重新登录")};
  }
  return handle_signed_in(request, token, body);
}

FakeCloud::Reply FakeCloud::handle_signed_in(const httplib::Request& request, const std::string& token,
                                             const json& body) {
  // Both references rely on the checks in handle. Logout and account deletion erase the entries
  // behind them, so those branches must not use them afterwards.
  Token& session = tokens_[token];
  Account& account = *account_by_id(session.account_id);
  const std::string& method = request.method;
  const std::string& path = request.path;
  const std::vector<std::string> segments = segments_of(path);
  // The size is compared first, so the indexing here and the later segments[2] to segments[size -
  // 1] stay in range. For example, "/v1/spaces/s1/records" matches under("spaces", 4).
  auto under = [&](const char* collection, std::size_t size) {
    return segments.size() == size && segments[0] == "v1" && segments[1] == collection;
  };
  // Searches only the signed-in account, so the id of another account's space gives a 404. The
  // pointer holds until account.spaces changes.
  auto find_space = [&](const std::string& id) -> Space* {
    for (auto& space : account.spaces) {
      if (space.id == id) return &space;
    }
    return nullptr;
  };
  auto find_device = [&](const std::string& id) -> Device* {
    for (auto& device : account.devices) {
      if (device.id == id) return &device;
    }
    return nullptr;
  };
  const Reply space_missing{404, error_body("not_found", "找不到这个空间")};
  const Reply device_missing{404, error_body("not_found", "找不到这台设备")};

  if (path == "/v1/auth/logout" && method == "POST") {
    tokens_.erase(token);
    return {204, std::string()};
  }
  if (path == "/v1/me" && method == "GET") return {200, me(account, session)};
  if (path == "/v1/me" && method == "DELETE") {
    // A missing confirmEmail compares unequal and is refused as well.
    if (text_member(body, "confirmEmail") != account.email) {
      return {400, error_body("confirm_mismatch", "确认邮箱与账户不一致")};
    }
    // Copied because erasing the account destroys the string it came from. All tokens of the
    // account go, not just the one used here.
    std::string id = account.id;
    std::erase_if(tokens_, [&](const auto& entry) { return entry.second.account_id == id; });
    accounts_.erase(id);
    return {204, std::string()};
  }
  if (path == "/v1/keys" && method == "GET") {
    if (!account.envelope) return {404, error_body("not_found", "尚未设置加密")};
    return {200, *account.envelope};
  }
  if (path == "/v1/keys" && method == "PUT") {
    // Version 0 means that there is no envelope yet. A first PUT must expect 0 and stores version
    // 1, the next must expect 1 and stores 2; a repeated 0 then gets the 409.
    std::uint64_t current = account.envelope ? (*account.envelope)["version"].get<std::uint64_t>() : 0;
    if (!body.contains("expectedVersion") || body["expectedVersion"] != current) {
      return {409, error_body("key_version_conflict", "密钥已在其他设备上更改，请重试")};
    }
    account.envelope = json{{"version", current + 1},
                            {"kdf", body["kdf"]},
                            {"passwordWrapped", body["passwordWrapped"]},
                            {"recoveryWrapped", body["recoveryWrapped"]},
                            {"updatedAt", now_text()}};
    return {200, *account.envelope};
  }
  if (path == "/v1/spaces" && method == "GET") {
    json spaces = json::array();
    for (const auto& space : account.spaces) spaces.push_back(space_json(space));
    return {200, {{"spaces", spaces}}};
  }
  if (method == "DELETE" && under("spaces", 3)) {
    std::string id = segments[2];
    // erase_if returns how many spaces it removed, so 0 means the id was unknown. The device the
    // space belonged to stays.
    if (std::erase_if(account.spaces, [&](const Space& space) { return space.id == id; }) == 0) return space_missing;
    return {204, std::string()};
  }
  if (under("spaces", 4) && segments[3] == "records") {
    Space* space = find_space(segments[2]);
    if (space == nullptr) return space_missing;
    if (method == "GET") {
      std::uint64_t since = std::stoull(request.get_param_value("since"));
      std::size_t limit = std::stoul(request.get_param_value("limit"));
      // The cap can only lower the limit asked for, which lets a test force several pages with few
      // records.
      if (page_cap_) limit = std::min(limit, *page_cap_);
      std::vector<std::pair<std::string, const Record*>> changed;
      for (const auto& [id, record] : space->records) {
        // Strictly greater, because since is the last seq the caller has already received. A
        // record keeps only its newest seq, so it shows up once, in its latest state.
        if (record.seq > since) changed.emplace_back(id, &record);
      }
      // Paging works only in seq order. With a at seq 3, b at seq 1 and a limit of 1, a page
      // holding a would return nextSince 3, and b would never be delivered.
      std::ranges::sort(changed, {}, [](const auto& entry) { return entry.second->seq; });
      json records = json::array();
      // On an empty page nextSince stays at the caller's own value, so the position does not move
      // back.
      std::uint64_t next = since;
      for (std::size_t i = 0; i < changed.size() && i < limit; ++i) {
        const Record& record = *changed[i].second;
        records.push_back({{"recordId", changed[i].first},
                           {"rev", record.rev},
                           {"seq", record.seq},
                           {"ciphertext", record.ciphertext ? json(*record.ciphertext) : json(nullptr)},
                           {"deleted", record.deleted},
                           {"updatedAt", record.updated_at}});
        next = record.seq;
      }
      // Runs after the page is built, so the reply still holds the old state while the record has
      // moved to a new seq. With one record at rev 1 and seq 1, the reply says rev 1 and nextSince
      // 1 but spaceSeq 2, and a read since 1 returns the same record at rev 2. The flag is
      // cleared, so this happens once.
      if (renew_after_first_page_ && since == 0 && !changed.empty()) {
        renew_after_first_page_ = false;
        Record& renewed = space->records[changed.front().first];
        renewed.rev += 1;
        renewed.seq = ++space->seq;
      }
      // A device reading its own space syncs as much as one writing it.
      if (session.device_id && *session.device_id == space->device_id) {
        if (Device* device = find_device(space->device_id)) device->last_sync_at = now_text();
      }
      return {
          200,
          {{"records", records}, {"nextSince", next}, {"hasMore", changed.size() > limit}, {"spaceSeq", space->seq}}};
    }
    if (method == "POST") {
      json applied = json::array();
      json conflicts = json::array();
      // Each change is judged on its own: a conflict is reported and skipped, while the others in
      // the same request are still applied.
      for (const auto& change : body.at("changes")) {
        std::string id = change.at("recordId");
        auto existing = space->records.find(id);
        // An unknown record counts as rev 0, so baseRev 0 creates it. A deleted record keeps its
        // rev, and writing it again must name that one.
        std::int64_t current = existing == space->records.end() ? 0 : existing->second.rev;
        // With the record at rev 3, baseRev 3 is applied and gives rev 4, while baseRev 2 is a
        // conflict. The conflict carries the held rev, content and deleted flag, so the caller
        // sees what it collided with.
        if (change.at("baseRev").get<std::int64_t>() != current) {
          const Record* held = existing == space->records.end() ? nullptr : &existing->second;
          conflicts.push_back({{"recordId", id},
                               {"currentRev", current},
                               {"ciphertext", held && held->ciphertext ? json(*held->ciphertext) : json(nullptr)},
                               {"deleted", held != nullptr && held->deleted}});
          continue;
        }
        // Comes after the conflict check because operator[] creates a missing record; earlier, a
        // refused change would leave an empty one behind.
        Record& record = space->records[id];
        record.rev += 1;
        record.seq = ++space->seq;
        record.deleted = change.at("deleted").get<bool>();
        // Must run before the new ciphertext is set, as it keeps the previous content for the
        // trash. The condition lets that content survive a second delete, when ciphertext is
        // already empty.
        if (record.ciphertext) record.last_ciphertext = record.ciphertext;
        record.ciphertext = change.at("ciphertext").is_string()
                                ? std::optional<std::string>(change["ciphertext"].get<std::string>())
                                : std::nullopt;
        record.updated_at = now_text();
        applied.push_back({{"recordId", id}, {"rev", record.rev}, {"seq", record.seq}});
      }
      // Outside the loop, so a request whose changes all conflict still counts as a sync.
      if (Device* device = find_device(space->device_id)) device->last_sync_at = now_text();
      return {200, {{"applied", applied}, {"conflicts", conflicts}, {"spaceSeq", space->seq}}};
    }
  }
  if (method == "GET" && (under("spaces", 4) || under("spaces", 5)) && segments[3] == "snapshots") {
    Space* space = find_space(segments[2]);
    if (space == nullptr) return space_missing;
    auto meta = [](const Snapshot& snapshot) {
      // The creation time is made from the day alone: "2026-12-01" gives "2026-12-01T23:59:59Z".
      return json{{"id", snapshot.id},   {"day", snapshot.day},
                  {"seq", snapshot.seq}, {"recordCount", snapshot.records.size()},
                  {"bytes", 0},          {"createdAt", snapshot.day + "T23:59:59Z"}};
    };
    if (segments.size() == 4) {
      json list = json::array();
      for (const auto& snapshot : space->snapshots) list.push_back(meta(snapshot));
      return {200, {{"snapshots", list}}};
    }
    for (const auto& snapshot : space->snapshots) {
      if (snapshot.id != segments[4]) continue;
      json records = json::array();
      for (const auto& [id, record] : snapshot.records) {
        records.push_back({{"recordId", id}, {"rev", record.rev}, {"ciphertext", *record.ciphertext}});
      }
      return {200, {{"snapshot", meta(snapshot)}, {"records", records}}};
    }
    return {404, error_body("not_found", "找不到这个版本")};
  }
  if (method == "GET" && under("spaces", 4) && segments[3] == "trash") {
    Space* space = find_space(segments[2]);
    if (space == nullptr) return space_missing;
    json records = json::array();
    for (const auto& [id, record] : space->records) {
      // The trash offers the content from before the deletion, so a record deleted without earlier
      // content is left out.
      if (!record.deleted || !record.last_ciphertext) continue;
      records.push_back({{"recordId", id},
                         {"rev", record.rev},
                         {"ciphertext", *record.last_ciphertext},
                         {"deletedAt", record.updated_at}});
    }
    return {200, {{"records", records}}};
  }
  if (path == "/v1/devices" && method == "POST") {
    Device device{next_id("dev"), body.at("nameCiphertext"), body.at("platform"), body.at("installIdHash"), {}, {}};
    // Registering a device always creates its space too, starting at seq 0 with no records.
    Space space{next_id("space"), device.id, 0, {}, {}};
    account.devices.push_back(device);
    account.spaces.push_back(space);
    // Has to precede the reply, because device_json and me read it for "current" and
    // "sessionDeviceId".
    session.device_id = device.id;
    return {200,
            {{"device", device_json(device, session)}, {"space", space_json(space)}, {"me", me(account, session)}}};
  }
  if (path == "/v1/devices" && method == "GET") {
    json devices = json::array();
    for (const auto& device : account.devices) devices.push_back(device_json(device, session));
    return {200, {{"devices", devices}}};
  }
  bool attach = under("devices", 4) && segments[3] == "attach";
  // "/v1/devices/d1" has three segments and "/v1/devices/d1/attach" four. Removed devices are
  // still found, which is what lets an attach bring one back.
  if (under("devices", 3) || attach) {
    Device* device = find_device(segments[2]);
    if (device == nullptr) return device_missing;
    if (attach && method == "POST") {
      std::string hash = body.at("installIdHash");
      bool takeover = body.contains("takeover") && body["takeover"] == true;
      // The same installation may attach again freely; another one needs takeover to be exactly
      // true and then replaces the stored hash.
      if (hash != device->install_id_hash && !takeover) {
        return {409, error_body("device_in_use", "这台设备正被另一个安装使用")};
      }
      device->install_id_hash = hash;
      device->removed_at.reset();
      session.device_id = device->id;
      return {200, device_json(*device, session)};
    }
    if (!attach && method == "PATCH") {
      device->name_ciphertext = body.at("nameCiphertext");
      return {200, device_json(*device, session)};
    }
    if (!attach && method == "DELETE") {
      // The device is only marked: it stays in the list with its removal time, and its space and
      // records remain.
      device->removed_at = now_text();
      return {204, std::string()};
    }
  }
  // Also reached by known paths with a method they do not support.
  return {404, error_body("not_found", "没有这个接口")};
}

FakeCloud::Account* FakeCloud::account_by_email(const std::string& email) {
  // Accounts are keyed by id, so an address needs a walk through them. The comparison is exact,
  // including upper and lower case.
  for (auto& [id, account] : accounts_) {
    if (account.email == email) return &account;
  }
  return nullptr;
}

FakeCloud::Account* FakeCloud::account_by_id(const std::string& id) {
  auto it = accounts_.find(id);
  return it == accounts_.end() ? nullptr : &it->second;
}

// Does not look for an existing account with this address; callers check that first.
FakeCloud::Account& FakeCloud::create_account(const std::string& email) {
  std::string id = next_id("acct");
  Account& account = accounts_[id];
  account.id = id;
  account.email = email;
  return account;
}

json FakeCloud::login(Account& account, bool is_new) {
  std::string token = next_id("tok");
  // A new token is bound to no device until the client registers or attaches one.
  tokens_[token] = Token{account.id, std::nullopt};
  return {{"token", token}, {"isNewAccount", is_new}, {"me", me(account, tokens_[token])}};
}

json FakeCloud::me(const Account& account, const Token& token) const {
  json value = {{"id", account.id},
                {"email", account.email},
                {"hasPassword", account.password.has_value()},
                {"hasKeyEnvelope", account.envelope.has_value()},
                {"storageUsedBytes", 4096}};
  // Left out, not sent as null, while the token has no device.
  if (token.device_id) value["sessionDeviceId"] = *token.device_id;
  return value;
}

// The token is needed only for "current", which is false for every device as long as the token is
// unbound.
json FakeCloud::device_json(const Device& device, const Token& token) const {
  return {{"id", device.id},
          {"nameCiphertext", device.name_ciphertext},
          {"platform", device.platform},
          {"createdAt", "2026-12-01T08:00:00Z"},
          {"lastSyncAt", device.last_sync_at ? json(*device.last_sync_at) : json(nullptr)},
          {"removedAt", device.removed_at ? json(*device.removed_at) : json(nullptr)},
          {"current", token.device_id == device.id}};
}

json FakeCloud::space_json(const Space& space) const {
  std::size_t live = 0;
  // Deleted records stay in the map for the trash and for later reads, so the count has to skip
  // them.
  for (const auto& [id, record] : space.records) live += record.deleted ? 0 : 1;
  return {{"id", space.id},      {"kind", "device"}, {"deviceId", space.device_id},        {"seq", space.seq},
          {"recordCount", live}, {"bytes", 0},       {"updatedAt", "2026-12-01T08:00:00Z"}};
}

// One counter serves all prefixes and the sign-in codes, so ids are unique but not consecutive
// within a kind: a first sign-in by code uses 1 for the code, then gives "acct-2" and "tok-3".
std::string FakeCloud::next_id(const char* prefix) { return std::string(prefix) + "-" + std::to_string(++counter_); }

// The time of the service's clock, as the service writes it: what the engine shows as an age is measured from it.
std::string FakeCloud::now_text() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The text is 20 characters, such as "2026-12-01T08:00:00Z", so it fits with its closing null.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Takes the place of reading the mail. Empty if no code was requested or if it has been used.
std::optional<std::string> FakeCloud::sign_in_code(const std::string& email) {
  std::lock_guard lock(mutex_);
  auto it = codes_.find(email);
  if (it == codes_.end()) return std::nullopt;
  return it->second;
}

void FakeCloud::set_password(const std::string& email, const std::string& password) {
  std::lock_guard lock(mutex_);
  Account* account = account_by_email(email);
  // A new account made here has a password but no token, device or envelope; the client still has
  // to sign in.
  if (account == nullptr) account = &create_account(email);
  account->password = password;
}

// Accounts and their data stay, so a client sees 401 on its next signed-in request and can sign in
// again.
void FakeCloud::revoke_tokens() {
  std::lock_guard lock(mutex_);
  tokens_.clear();
}

std::string FakeCloud::take_snapshot(const std::string& space_id, const std::string& day) {
  std::lock_guard lock(mutex_);
  for (auto& [account_id, account] : accounts_) {
    for (auto& space : account.spaces) {
      if (space.id != space_id) continue;
      // Holds copies of the live records together with the space's seq, so later writes do not
      // change the snapshot. A second call for the same day adds another snapshot under its own
      // id.
      Snapshot snapshot{next_id("snap"), day, space.seq, {}};
      for (const auto& [id, record] : space.records) {
        if (!record.deleted) snapshot.records.emplace_back(id, record);
      }
      space.snapshots.push_back(snapshot);
      return snapshot.id;
    }
  }
  // No account has a space with this id.
  return {};
}

void FakeCloud::serve(const std::string& path, int status, std::string body) {
  std::lock_guard lock(mutex_);
  // Replaces an earlier reply for the same path. Only paths beginning with "/manifest/" are looked
  // up here.
  files_[path] = {status, std::move(body)};
}

void FakeCloud::cap_pages(std::size_t limit) {
  std::lock_guard lock(mutex_);
  // Stays in force for later reads of all spaces until it is set again.
  page_cap_ = limit;
}

void FakeCloud::renew_after_first_page() {
  std::lock_guard lock(mutex_);
  // Takes effect on the next read from since 0 that finds at least one record; reads from a later
  // position leave it set.
  renew_after_first_page_ = true;
}

bool FakeCloud::has_account(const std::string& email) {
  std::lock_guard lock(mutex_);
  return account_by_email(email) != nullptr;
}

std::optional<json> FakeCloud::key_envelope(const std::string& email) {
  std::lock_guard lock(mutex_);
  Account* account = account_by_email(email);
  // An unknown address and an account without an envelope both give an empty result.
  return account == nullptr ? std::nullopt : account->envelope;
}

// Gathers every encrypted text held: device names, current and previous record contents, and
// snapshots. The same text may appear more than once, as a snapshot copies its records. Key
// envelopes are not included.
std::vector<std::string> FakeCloud::stored_ciphertexts() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> all;
  for (const auto& [account_id, account] : accounts_) {
    for (const auto& device : account.devices) all.push_back(device.name_ciphertext);
    for (const auto& space : account.spaces) {
      for (const auto& [id, record] : space.records) {
        if (record.ciphertext) all.push_back(*record.ciphertext);
        if (record.last_ciphertext) all.push_back(*record.last_ciphertext);
      }
      for (const auto& snapshot : space.snapshots) {
        for (const auto& [id, record] : snapshot.records) all.push_back(*record.ciphertext);
      }
    }
  }
  return all;
}

std::vector<LoggedRequest> FakeCloud::requests() {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can go through it while further requests are being logged.
  return log_;
}

void FakeCloud::clear_requests() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

}  // namespace quorvel_mac_sync::testing
