// A bounded, deterministic fuzz run over every reader of outside text (cloud answers, the error envelope, the
// update manifest, addresses, recovery keys, versions): seeds that reach deep into each reader, mutated by a
// fixed-seed generator. A reader may refuse anything; it must never crash, leak or read out of bounds (the
// sanitizer build checks that).
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "manifest_json.hpp"
#include "quorvel_cloud/api.hpp"
#include "quorvel_cloud/base64.hpp"
#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/release.hpp"
#include "quorvel_cloud/server_url.hpp"
#include "quorvel_cloud/update_manifest.hpp"

namespace quorvel_cloud::fuzz {
namespace {

// Hands one text to every reader, whatever the text was meant for, so JSON also reaches the
// address and version parsers. Results are dropped because a refusal is as good as a success. A
// new reader has to be added here, and needs a seed that it accepts to get past its first checks.
void read_everything(std::string_view text) {
  using namespace api;
  (void)decode<ErrorEnvelope>(text);
  (void)decode<LoginResponse>(text);
  (void)decode<Me>(text);
  (void)decode<KeyEnvelope>(text);
  (void)decode<Device>(text);
  (void)decode<DeviceList>(text);
  (void)decode<SpaceList>(text);
  (void)decode<RegisterDeviceResponse>(text);
  (void)decode<PullResponse>(text);
  (void)decode<PushResponse>(text);
  (void)decode<TrashList>(text);
  (void)decode<SnapshotList>(text);
  (void)decode<SnapshotDetail>(text);
  (void)update::manifest_json::parse_feed(text);
  (void)update::is_safe_https_url(text);
  (void)update::decode_public_key_hex(text);
  (void)decode_base64(text);
  (void)ServerUrl::parse(text);
  (void)crypto::parse_recovery_key(text);
  (void)crypto::check_device_name(text);
  (void)release::release_policy(text);
}

const std::vector<std::string>& seeds() {
  // Each raw string starts with R"( and so may contain quotes; neighbouring pieces join into one
  // seed. Values are chosen to pass the early checks: the salt decodes to the 16 bytes 0 to 15,
  // the shortest length validate accepts, and the address has mixed case, a plus sign and a
  // leading zero in its port.
  static const std::vector<std::string> all = {
      R"({"error":{"code":"unauthorized","message":"请重新登录","details":{"a":[1,2]}}})",
      R"({"token":"t","isNewAccount":true,"me":{"id":"u","email":"a@b.c","hasPassword":true,)"
      R"("hasKeyEnvelope":false,"sessionDeviceId":null,"storageUsedBytes":1}})",
      R"({"version":1,"kdf":{"alg":"argon2id","memoryKiB":65536,"iterations":3,"parallelism":1,)"
      R"("salt":"AAECAwQFBgcICQoLDA0ODw=="},"passwordWrapped":"AQ==","recoveryWrapped":"AQI=","updatedAt":"t"})",
      R"({"device":{"id":"d","platform":"macos","nameCiphertext":"AQ==","createdAt":"t","current":true},)"
      R"("space":{"id":"s","kind":"device","seq":1,"recordCount":2,"bytes":3,"updatedAt":"t"},)"
      R"("me":{"id":"u","email":"e","hasPassword":false,"hasKeyEnvelope":true,"storageUsedBytes":0}})",
      R"({"records":[{"recordId":"r","rev":1,"seq":2,"ciphertext":null,"deleted":false,"updatedAt":"t"}],)"
      R"("nextSince":2,"hasMore":true,"spaceSeq":9})",
      R"({"applied":[{"recordId":"a","rev":1,"seq":1}],"conflicts":[{"recordId":"b","currentRev":2,)"
      R"("ciphertext":"AQ==","deleted":true}],"spaceSeq":3})",
      R"({"snapshot":{"id":"s","day":"d","seq":1,"recordCount":1,"bytes":1,"createdAt":"t"},)"
      R"("records":[{"recordId":"r","rev":1,"ciphertext":"AQ=="}]})",
      R"({"schema":1,"product":"Quorvel","channel":"stable","key_id":"k","generated_utc":"g",)"
      R"("download_page":"https://a.b","mirrors":[{"id":"m","region":"r","base_url":"https://m.b","priority":1}],)"
      R"("platforms":{"macos_universal":{"version":"1.2.3-rc.1","release_sequence":1,"min_data_schema":1,)"
      R"("notes_summary":"n","notes_url":"","install_cmd":"i","artifacts":[{"kind":"k","name":"n","path":"p",)"
      R"("bytes":1,"sha256":"s"}]}}})",
      "https://Sync.Example.com:+0443/",
      "0123-4567-89AB-CDEF-GHJK-MNPQ-RSTV-WXYZ",
      "1.2.3-beta.4",
  };
  return all;
}

// Works on its own copy, so the seed stays intact. The generator comes by reference, so each call
// continues the sequence and gets different changes.
std::string mutate(std::string text, std::mt19937& rng) {
  // Besides JSON punctuation there are numbers out of range (18446744073709551616 is 2^64, one
  // more than 64 bits hold), the six characters of an escaped NUL, bytes that break UTF-8, and the
  // ideographic space.
  static const std::string tokens[] = {"{",
                                       "}",
                                       "[",
                                       "]",
                                       "\"",
                                       ":",
                                       ",",
                                       "null",
                                       "-1",
                                       "1e999",
                                       "\\u0000",
                                       "\xFF",
                                       "\xC3",
                                       "=",
                                       "/",
                                       "-",
                                       "18446744073709551616",
                                       "\xE3\x80\x80"};
  const int steps = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < steps; ++i) {
    // May equal the size, meaning the end of the text. insert, erase and substr accept that
    // position and throw only beyond it.
    const std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
    switch (rng() % 5) {
      case 0:  // flip a byte
        // The remainder brings a position at the very end back inside the text, and the test for
        // empty avoids dividing by zero.
        if (!text.empty()) text[at % text.size()] = static_cast<char>(rng());
        break;
      case 1:  // insert a token
        text.insert(at, tokens[rng() % std::size(tokens)]);
        break;
      case 2:  // cut a stretch
        // Removes up to 7 bytes; erase stops at the end of the text.
        text.erase(at, rng() % 8);
        break;
      case 3:  // repeat a stretch (repeated keys, deep nesting)
        // substr copies up to 15 bytes first, so the insertion does not read from the string it is
        // changing.
        text.insert(at, text.substr(at, rng() % 16));
        break;
      default:  // truncate
        // Only ever shortens. A position of 0 leaves the text empty, which later steps must cope
        // with.
        text.resize(at);
    }
  }
  return text;
}

TEST(MessageReadersFuzz, SurviveMutatedInput) {
  // The standard fixes the output of mt19937 for a given seed, and plain remainders keep it the
  // same on each platform, so a failing run can be repeated. One generator serves all seeds:
  // adding or moving a seed changes the mutations of those after it.
  std::mt19937 rng(20261221);
  constexpr int rounds_per_seed = 800;
  for (const auto& seed : seeds()) {
    read_everything(seed);
    // The untouched seed runs first, then 800 mutations: with 11 seeds and the two texts below,
    // 8813 texts in all.
    for (int round = 0; round < rounds_per_seed; ++round) read_everything(mutate(seed, rng));
  }
  // Mutation rarely nests deeply. A parser that recursed once for each bracket could run out of
  // stack on these.
  read_everything(std::string(100000, '['));
  read_everything(std::string(100000, '{'));
}

}  // namespace
}  // namespace quorvel_cloud::fuzz
