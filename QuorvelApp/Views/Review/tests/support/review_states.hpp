/*
 * Builds review sessions as JSON values for tests to open a view on. One function makes a single
 * row and the other joins four such rows into a whole session. Each call returns a fresh value, so
 * a test can change members of its copy before use.
 */
#pragma once
// Session states the review window tests open on, as the engine sends them.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvel_app::review_views::testing_support {

// Two members follow from the arguments: every status but "blocked" starts checked, and the target
// is built from the alias, "chrome" giving "/usr/bin/chrome".
inline nlohmann::json row(std::int64_t key, std::string status, std::string alias, std::string title,
                          std::string resolution = "add", nlohmann::json reason = nullptr,
                          nlohmann::json conflict = nullptr) {
  return {{"key", key},
          {"checked", status != "blocked"},
          {"status", status},
          {"reason", reason},
          {"resolution", resolution},
          {"origin", "commands.json"},
          {"edited", false},
          {"conflict_with", conflict},
          {"command", {{"alias", alias}, {"title", title}, {"target", "/usr/bin/" + alias}, {"category", "工具"}}}};
}

// Four rows, one of each status: 1 ready "chrome", 2 warning "mail", 3 conflict "term" (overwrite), 4 blocked.
inline nlohmann::json sampleState() {
  // The summary is written out, not counted: rows 1 and 2 make add 2, row 3 makes overwrite 1, and
  // blocked row 4 counts nowhere, not even under skip. Changed rows need a changed summary.
  return {{"session", 2},
          {"source", "import_file"},
          {"mode", "merge"},
          {"rows",
           {row(1, "ready", "chrome", "Google Chrome"), row(2, "warning", "mail", "邮件", "add", "目标路径不存在"),
            row(3, "conflict", "term", "终端", "overwrite", nullptr,
                {{"alias", "term"}, {"title", "旧终端"}, {"target", "/usr/bin/xterm"}}),
            row(4, "blocked", "", "", "skip", "别名不能为空")}},
          {"summary", {{"add", 2}, {"overwrite", 1}, {"keep_both", 0}, {"skip", 0}}},
          {"can_apply", true},
          {"blocked_reason", nullptr}};
}

}  // namespace quorvel_app::review_views::testing_support
