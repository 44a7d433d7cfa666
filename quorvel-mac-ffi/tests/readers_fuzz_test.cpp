// A bounded, deterministic fuzz run over the configuration and parameter readers, through quorvel.h: mutated
// seeds from a fixed-seed generator. Nothing may crash or leak (the sanitizer build checks that), and every
// reply must be a valid envelope (or, for search, an array).
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel.h"
#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

constexpr const char* kMethods[] = {
    "engine.info",
    "settings.get",
    "settings.set",
    "log.write",
    "hotkey.conflicts",
    "commands.get",
    "commands.list",
    "commands.save",
    "commands.delete",
    "commands.delete_many",
    "commands.set_enabled",
    "commands.set_category",
    "commands.draft_for_item",
    "items.hide",
    "items.unhide",
    "item.copy_text",
    "catalog.diagnose",
    "update.check",
    "launch",
    "account.state",
    "review.open",
    "review.set_resolution",
    "recovery.apply",
    "alfred.detect",
};

const std::string kSeeds[] = {
    R"({"mode":"dev","resources_dir":"/nonexistent","no_open":true,"roots_override":[],"scan_delay_ms":1})",
    R"({"id":1,"key":"cmd:1","query":"ab","args":["x"],"items":[[1,2]],"enabled":true,"category":"工作"})",
    R"({"command":{"id":0,"alias":"a","extra_aliases":[],"category":"","title":"t","target":"/x","kind":"open",)"
    R"("args":[],"working_dir":"","env":{},"enabled":true,"revision":0,"command_type":"path","binding":null}})",
    R"({"hotkey":{"key_code":49,"modifiers":2048},"level":"info","message":"m","path":"/tmp","source":"drop",)"
    R"("paths":["/tmp"],"session":1,"keys":[0],"resolution":"skip"})",
    "path:/tmp/x%00y",
};

std::string mutate(std::string text, std::mt19937& rng) {
  static const std::string tokens[] = {"{",       "}",   "[",          "]",     "\"",   ":",       ",",
                                       "null",    "-1",  "4294967296", "1e400", "\xff", "\\u0000", "\"mode\":\"prod\"",
                                       "\"id\":", "true"};
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    const std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
    switch (rng() % 3) {
      case 0: text.insert(at, tokens[rng() % std::size(tokens)]); break;
      case 1:
        if (at < text.size()) text.erase(at, 1 + rng() % 4);
        break;
      default:
        if (at < text.size()) text[at] = static_cast<char>(rng());
        break;
    }
  }
  return text;
}

bool is_envelope(const std::string& text) {
  auto reply = nlohmann::json::parse(text, nullptr, false);
  return reply.is_object() && reply.contains("ok");
}

class ReadersFuzz : public EngineTest {};

TEST_F(ReadersFuzz, EveryAnswerIsAnEnvelope) {
  open();
  std::mt19937 rng(2106);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = mutate(kSeeds[rng() % std::size(kSeeds)], rng);
    // Opening engines is slow, so configurations get one round in ten.
    switch (rng() % 10 == 0 ? 0 : 1 + rng() % 2) {
      case 0: {
        char* error = nullptr;
        // A mutated configuration must not reach real folders: only ones without a data folder may open.
        if (text.find("data_dir") != std::string::npos) break;
        void* other = qv_engine_open(text.c_str(), nullptr, nullptr, &error);
        if (other) qv_engine_close(other);
        if (error) {
          EXPECT_TRUE(nlohmann::json::parse(take(error), nullptr, false).is_object()) << text;
        }
        break;
      }
      case 1:
        EXPECT_TRUE(nlohmann::json::parse(take(qv_search(handle, text.c_str(), rng() % 60)), nullptr, false).is_array())
            << text;
        break;
      default: {
        const char* method = kMethods[rng() % std::size(kMethods)];
        const std::string reply = take(qv_call(handle, method, text.c_str()));
        EXPECT_TRUE(is_envelope(reply)) << method << " " << text << " -> " << reply;
      }
    }
  }
}

}  // namespace
}  // namespace quorvel_test
