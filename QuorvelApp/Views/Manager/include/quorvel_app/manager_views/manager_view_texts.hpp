/*
 * Holds the strings of the manager and editor windows as compile-time constants in two namespaces:
 * texts for what people read, ids for the names widgets are found by. Some names exist in both,
 * such as navAll and selectAll, so the namespace has to be written out where both are in reach.
 * The Chinese texts are plain char pointers, so widget code has to decode them as UTF-8, as
 * ArgsEditor does with QString::fromUtf8. Constants ending in Prefix or Suffix are fragments that
 * make sense only around a value.
 */
#pragma once
// Every fixed user-visible text and accessibility identifier of the manager and editor windows, in one place.

#include <string_view>

namespace quorvel_app::manager_views {

namespace texts {
// Shared by both editors
inline constexpr const char* labelType = "类型";
inline constexpr const char* labelAlias = "别名";
inline constexpr const char* labelExtraAliases = "附加别名";
inline constexpr const char* labelTitle = "名称";
inline constexpr const char* labelScript = "脚本";
inline constexpr const char* labelTerminal = "终端";
inline constexpr const char* labelShortcut = "快捷指令";
inline constexpr const char* labelTarget = "目标";
inline constexpr const char* labelOpenWith = "打开方式";
inline constexpr const char* labelArgs = "参数";
inline constexpr const char* labelWorkingDir = "工作目录";
inline constexpr const char* labelCategory = "分类";
inline constexpr const char* promptAlias = "输入时用的简称，如 gh";
// The limit of 16 is written into the sentence, so a changed limit has to be changed here by hand
// as well.
inline constexpr const char* promptExtraAliases = "用逗号或空格分隔，最多 16 个";
inline constexpr const char* promptTitle = "显示的名称（可留空）";
inline constexpr const char* promptShortcut = "快捷指令的名称";
inline constexpr const char* promptPath = "路径，如 /Applications/Safari.app";
inline constexpr const char* promptUrl = "https://";
// The braces are literal text: nothing is filled in here, the user is shown where the search words
// belong in the address.
inline constexpr const char* promptWebSearch = "https://www.example.com/search?q={query}";
// For arguments typed on one line, where a space ends an argument. The next prompt is for one
// field per argument, where a space belongs to the argument.
inline constexpr const char* promptArgsLine = "用空格分隔";
inline constexpr const char* promptArg = "参数（可以含空格）";
inline constexpr const char* promptWorkingDir = "留空则使用默认目录";
inline constexpr const char* promptCategory = "分类名称（留空表示无分类）";
inline constexpr const char* choose = "选择…";
inline constexpr const char* noAppChosen = "未选择应用";
inline constexpr const char* notSavedTitle = "没有保存";
inline constexpr const char* cancel = "取消";
inline constexpr const char* save = "保存";
// ArgsEditor gives this to a button that shows a symbol, and also sets it as the accessible
// description, so it has to make sense when read aloud without the row.
inline constexpr const char* removeArg = "删除这个参数";
inline constexpr const char* addArg = "添加参数";
inline constexpr const char* enabledSwitch = "启用这条命令";
inline constexpr const char* unsavedTitle = "有未保存的修改";
inline constexpr const char* unsavedMessage = "保存后修改才会生效。";
inline constexpr const char* deleteCommand = "删除命令";
inline constexpr const char* discard = "放弃修改";
inline constexpr const char* deleteOneTitle = "删除 1 条命令？";
// A promise to the user: it stays true only while the deletion really makes a backup first.
inline constexpr const char* backupNote = "删除前会自动备份。";
inline constexpr const char* deleteAction = "删除";
// Qt name filter syntax: the words are for the user, the pattern in parentheses does the matching.
// A translation may change the words but has to leave the parentheses and pattern intact.
inline constexpr const char* applicationsFilter = "应用 (*.app)";
// The file picker's own labels, buttons and messages
inline constexpr const char* allFilesFilter = "所有文件 (*)";
inline constexpr const char* pickFileOrFolderTitle = "选择文件或文件夹";
inline constexpr const char* pickApplicationTitle = "选择应用";
inline constexpr const char* pickFileTitle = "选择文件";
inline constexpr const char* pickFolderTitle = "选择文件夹";
// The label of the button whose effect pickVerdict decides. selectMode has the same wording but
// belongs to the manager window, so the two can change independently.
inline constexpr const char* pickerAccept = "选择";
// The opening quotation mark is here and the closing one starts the suffix, so the item's name
// goes between them without added quotes: for "a.txt" the message begins 找不到“a.txt”.
inline constexpr const char* pickerMissingPrefix = "找不到“";
inline constexpr const char* pickerMissingSuffix = "”，请检查名称或从列表中选择。";
// Only the opening quotation mark, because this sentence starts with the item's name; its partner
// is the first character of the suffix.
inline constexpr const char* pickerNotApplicationPrefix = "“";
inline constexpr const char* pickerNotApplicationSuffix = "”不是应用，请选择一个 .app 应用。";
// A whole sentence without a name in it, so unlike the two messages above it needs no joining.
inline constexpr const char* pickerNotFolder = "请选择一个文件夹。";
inline constexpr const char* pickerNoticeOk = "好";

// Manager window
inline constexpr const char* searchPrompt = "搜索别名、名称或目标";
inline constexpr const char* selectMode = "选择";
inline constexpr const char* doneSelecting = "完成";
inline constexpr const char* importFile = "导入…";
inline constexpr const char* exportCommands = "导出";
inline constexpr const char* newCommand = "新建命令";
inline constexpr const char* navAll = "全部命令";
inline constexpr const char* navDisabled = "已停用";
inline constexpr const char* navCategories = "分类";
inline constexpr const char* dropBlockedTitle = "请先保存或放弃当前修改";
inline constexpr const char* saveNow = "立即保存";
inline constexpr const char* operationFailed = "操作没有完成";
// Names the shortcut ⌘N in plain text; if the launcher's key changes, this sentence does not
// follow.
inline constexpr const char* emptyLibrary = "还没有命令。在启动器里按 ⌘N 新建一条。";
inline constexpr const char* noMatch = "没有匹配的命令";
// Same wording as navDisabled, kept apart so that the badge and the sidebar entry can be reworded
// separately.
inline constexpr const char* disabledBadge = "已停用";
// Brings its own spaces on both sides, so the parts it joins should have none at the seam.
inline constexpr const char* typeSeparator = " · ";
inline constexpr const char* pickCommand = "选择一条命令查看";
inline constexpr const char* unsavedPromptTitle = "要保存对这条命令的修改吗？";
inline constexpr const char* saveAndContinue = "保存并继续";
inline constexpr const char* dontSave = "不保存";
inline constexpr const char* backToEditing = "返回编辑";
inline constexpr const char* selectAll = "全选";
// The trailing space here and the leading one in the suffix set off the number: 3 gives "已选 3 条".
// Trimming either one closes the gap.
inline constexpr const char* selectedPrefix = "已选 ";
inline constexpr const char* selectedSuffix = " 条";
inline constexpr const char* enable = "启用";
inline constexpr const char* disable = "停用";
inline constexpr const char* setCategory = "设置分类…";
inline constexpr const char* deleteSelected = "删除所选";
inline constexpr const char* categoryDialogTitle = "设置分类";
// With 3 the pair reads "删除 3 条命令？". With 1 it gives the same text as deleteOneTitle, so a change
// of wording has to be made in both places.
inline constexpr const char* deleteManyPrefix = "删除 ";
inline constexpr const char* deleteManySuffix = " 条命令？";
// Wraps the number of dragged items: 2 gives "松开鼠标，添加 2 个项目".
inline constexpr const char* dropPrefix = "松开鼠标，添加 ";
inline constexpr const char* dropSuffix = " 个项目";
inline constexpr const char* importPrompt = "选择 Quorvel 导出的 commands.json 或 quorvel.db";
// One filter with two patterns, separated by a space; Qt would read ";;" as the start of another
// filter. The file types should agree with those named in importPrompt.
inline constexpr const char* importFilter = "Quorvel 导出 (*.json *.db)";
// A full-width comma, which carries its own spacing, so no blank is added as in typeSeparator.
inline constexpr const char* accountSeparator = "，";
}  // namespace texts

namespace ids {
// Also the beginning of the two identifiers below, so a search for the dialog has to compare the
// whole string, not just the start.
inline constexpr const char* filePicker = "filePicker";
inline constexpr const char* filePickerNotice = "filePicker.notice";
inline constexpr const char* filePickerChoose = "filePicker.choose";
// Quick editor
inline constexpr const char* quickWindow = "quickEditor.window";
inline constexpr const char* quickError = "quickEditor.error";
inline constexpr const char* quickType = "quickEditor.type";
inline constexpr const char* quickAlias = "quickEditor.alias";
inline constexpr const char* quickTitle = "quickEditor.title";
inline constexpr const char* quickScript = "quickEditor.script";
inline constexpr const char* quickTerminal = "quickEditor.terminal";
inline constexpr const char* quickTarget = "quickEditor.target";
inline constexpr const char* quickPickTarget = "quickEditor.pickTarget";
inline constexpr const char* quickOpenWithApp = "quickEditor.openWithApp";
inline constexpr const char* quickPickOpenWithApp = "quickEditor.pickOpenWithApp";
inline constexpr const char* quickArgs = "quickEditor.args";
// Shares its stem with quickArgs, as editorArgsRefused does with editorArgs.
inline constexpr const char* quickArgsRefused = "quickEditor.args.refused";
inline constexpr const char* quickCancel = "quickEditor.cancel";
inline constexpr const char* quickSave = "quickEditor.save";
// Editor pane
inline constexpr const char* editorError = "manager.editor.error";
inline constexpr const char* editorUnsaved = "manager.editor.unsaved";
inline constexpr const char* editorType = "manager.editor.type";
inline constexpr const char* editorAlias = "manager.editor.alias";
inline constexpr const char* editorExtraAliases = "manager.editor.extraAliases";
inline constexpr const char* editorTitle = "manager.editor.title";
inline constexpr const char* editorTarget = "manager.editor.target";
inline constexpr const char* editorPickTarget = "manager.editor.pickTarget";
inline constexpr const char* editorScript = "manager.editor.script";
inline constexpr const char* editorTerminal = "manager.editor.terminal";
inline constexpr const char* editorOpenWithApp = "manager.editor.openWithApp";
inline constexpr const char* editorPickOpenWithApp = "manager.editor.pickOpenWithApp";
// ArgsEditor puts this on its add button and builds the row names from it: the first field is
// "manager.editor.args.0" and its remove button "manager.editor.args.0.remove". The numbers start
// at 0 and cannot clash with ".refused" below.
inline constexpr const char* editorArgs = "manager.editor.args";
inline constexpr const char* editorArgsRefused = "manager.editor.args.refused";
inline constexpr const char* editorWorkingDir = "manager.editor.workingDir";
inline constexpr const char* editorCategory = "manager.editor.category";
inline constexpr const char* editorEnabled = "manager.editor.enabled";
inline constexpr const char* editorDelete = "manager.editor.delete";
inline constexpr const char* editorDiscard = "manager.editor.discard";
inline constexpr const char* editorSave = "manager.editor.save";
// Manager window
inline constexpr const char* managerWindow = "manager.window";
inline constexpr const char* search = "manager.search";
inline constexpr const char* selectToggle = "manager.select.toggle";
inline constexpr const char* importButton = "manager.import";
inline constexpr const char* exportButton = "manager.export";
inline constexpr const char* newButton = "manager.new";
inline constexpr const char* navAll = "manager.nav.all";
inline constexpr const char* navDisabled = "manager.nav.disabled";
// Ends in a dot because the part that tells one category from another is appended directly;
// listRowPrefix works the same way for rows.
inline constexpr const char* navCategoryPrefix = "manager.nav.category.";
inline constexpr const char* list = "manager.list";
inline constexpr const char* listRowPrefix = "manager.list.row.";
inline constexpr const char* account = "manager.account";
inline constexpr const char* toast = "manager.toast";
inline constexpr const char* dropOverlay = "manager.dropOverlay";
inline constexpr const char* confirmPrimary = "manager.confirm.primary";
inline constexpr const char* confirmSecondary = "manager.confirm.secondary";
inline constexpr const char* confirmCancel = "manager.confirm.cancel";
inline constexpr const char* selectAll = "manager.select.all";
inline constexpr const char* selectEnable = "manager.select.enable";
inline constexpr const char* selectDisable = "manager.select.disable";
// The category input, save button and dialog extend this identifier, so a match by prefix would
// find them too.
inline constexpr const char* selectCategory = "manager.select.category";
inline constexpr const char* selectDelete = "manager.select.delete";
inline constexpr const char* categoryInput = "manager.select.category.input";
inline constexpr const char* categorySave = "manager.select.category.save";
inline constexpr const char* dropNotice = "manager.dropBlocked";
inline constexpr const char* errorBar = "manager.error";
inline constexpr const char* batchBar = "manager.select.bar";
inline constexpr const char* emptyText = "manager.list.empty";
// The stem of the identifiers in the editor pane group above; renaming it alone would break that
// common naming.
inline constexpr const char* editorPane = "manager.editor";
inline constexpr const char* confirmDialog = "manager.confirm";
inline constexpr const char* categoryDialog = "manager.select.category.dialog";
}  // namespace ids

}  // namespace quorvel_app::manager_views
