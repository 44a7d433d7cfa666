/*
 * Builds the Chinese status sentences that tell how many commands an operation touched or which
 * alias was saved. The count messages share one helper.
 */
#include "quorvel_app/manager/manager_texts.hpp"

namespace quorvel_app::manager::texts {

namespace {
// Zero and negative counts are printed as they are: n = 3 from deletedCount gives "已删除 3 条命令".
std::string counted(std::string_view prefix, std::int64_t n, std::string_view suffix) {
  return std::string(prefix) + std::to_string(n) + std::string(suffix);
}
}  // namespace

std::string deletedCount(std::int64_t n) { return counted("已删除 ", n, " 条命令"); }
std::string enabledCount(std::int64_t n) { return counted("已启用 ", n, " 条命令"); }
std::string disabledCount(std::int64_t n) { return counted("已停用 ", n, " 条命令"); }
std::string categorisedCount(std::int64_t n) { return counted("已设置 ", n, " 条命令的分类"); }
std::string exportedCount(std::int64_t n) { return counted("已导出 ", n, " 条命令"); }
std::string savedAlias(std::string_view alias) { return "已保存“" + std::string(alias) + "”"; }
std::string workingOn(std::int64_t n) { return counted("正在处理 ", n, " 条命令…"); }
// The message stays unchanged in front: "X" with 2 gives "X（已更改 2 条命令）".
std::string partlyChanged(std::string_view message, std::int64_t n) {
  return std::string(message) + counted("（已更改 ", n, " 条命令）");
}

}  // namespace quorvel_app::manager::texts
