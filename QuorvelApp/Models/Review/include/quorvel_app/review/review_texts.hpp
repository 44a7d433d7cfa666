/*
 * Keeps the wording in one place as inline constexpr views, so several sources can include the
 * header and share one definition of each text. The views point at string literals and stay valid
 * for the whole run; code that needs a std::string makes its own copy, as ReviewModel::send does
 * with malformedReply. The one text that carries a number is built by applyTitle, which returns a
 * new string on each call.
 */
#pragma once
// Every user-visible text of the review and recovery windows and the export/import entry points.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel_app::review::texts {

// ReviewModel::send puts this in its error when a reply parses to neither an object nor an array.
inline constexpr std::string_view malformedReply = "返回数据格式不正确";

// Review window
inline constexpr std::string_view windowTitle = "审核要添加的命令";
inline constexpr std::string_view modeMerge = "合并";
inline constexpr std::string_view modeReplaceAll = "替换全部";
inline constexpr std::string_view filterAll = "全部";
// The ready filter in passes() lets rows with status "warning" through as well as "ready" ones, so
// the list under it is wider than the status of the same wording below.
inline constexpr std::string_view filterReady = "可添加";
inline constexpr std::string_view filterConflict = "冲突";
inline constexpr std::string_view filterBlocked = "已阻止";
inline constexpr std::string_view search = "搜索";
// The text speaks of the current list because ReviewModel::toggleAllListed works on the listed
// rows and leaves blocked ones out.
inline constexpr std::string_view selectAll = "全选当前列表";
inline constexpr std::string_view batchLabel = "所选处理为：";
inline constexpr std::string_view skip = "跳过";
inline constexpr std::string_view overwrite = "覆盖现有";
inline constexpr std::string_view keepBoth = "保留两者";
inline constexpr std::string_view add = "添加";
inline constexpr std::string_view removeFromList = "移出列表";
inline constexpr std::string_view emptyFilter = "这个筛选下没有项目";
inline constexpr std::string_view pickRow = "选择一行查看详情";
inline constexpr std::string_view cancel = "取消";
inline constexpr std::string_view statusReady = "可添加";
inline constexpr std::string_view statusConflict = "冲突";
inline constexpr std::string_view statusWarning = "请留意";
inline constexpr std::string_view statusBlocked = "已阻止";
inline constexpr std::string_view confirmTitle = "确认添加？";
inline constexpr std::string_view confirmReplaceAll = "现有命令会全部被替换为本次导入的命令。应用前会自动备份。";
inline constexpr std::string_view confirmOverwrite = "部分现有命令会被覆盖。应用前会自动备份。";
inline constexpr std::string_view discardTitle = "放弃正在审核的导入？";
// Adjacent to this promise, ReviewModel::close ends an unapplied session without applying its
// edits, so the wording has to change if closing ever starts to save.
inline constexpr std::string_view discardMessage =
    "当前审核窗口里的修改还没有应用。打开新的导入会关闭它，修改不会保存。";
inline constexpr std::string_view discardPrimary = "放弃并打开新的";

// Row detail
inline constexpr std::string_view fieldAlias = "别名";
inline constexpr std::string_view fieldTitle = "名称";
inline constexpr std::string_view fieldTarget = "目标";
inline constexpr std::string_view fieldCategory = "分类";
inline constexpr std::string_view saveEdits = "应用修改";
inline constexpr std::string_view existingCommand = "现有命令";

// Recovery window
inline constexpr std::string_view recoveryWindowTitle = "恢复命令库";
inline constexpr std::string_view recoveryTitle = "命令库无法打开";
// This tells the user that the damaged file is kept. Nothing in this header enforces that, so a
// change to the restore has to keep the sentence true.
inline constexpr std::string_view recoveryIntro =
    "应用搜索不受影响。可以从下面的备份恢复命令；损坏的文件会保留在数据文件夹里，不会被删除。";
inline constexpr std::string_view recoveryFailedTitle = "没有恢复";
inline constexpr std::string_view noBackups = "没有找到可用的备份。命令功能暂时不可用，应用搜索不受影响。";
inline constexpr std::string_view later = "暂不恢复";
inline constexpr std::string_view restoreSelected = "恢复所选";
inline constexpr std::string_view recoveryConfirmTitle = "用这个备份替换当前的命令库？";
inline constexpr std::string_view recoveryConfirmMessage = "当前损坏的命令库会先保存到数据文件夹，然后用所选备份替换。";
inline constexpr std::string_view recoveryConfirmPrimary = "恢复";

// Export and import
inline constexpr std::string_view importPanelMessage = "选择 Quorvel 导出的 commands.json 或 quorvel.db";

// "添加 N 条命令", the apply button and the confirmation's primary button.
inline std::string applyTitle(std::int64_t count) { return "添加 " + std::to_string(count) + " 条命令"; }

}  // namespace quorvel_app::review::texts
