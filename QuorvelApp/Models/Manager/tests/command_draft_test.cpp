/*
 * Checks the command draft as the form uses it: stored JSON is read into a draft, changed through
 * its setters and turned back into the parameters of a save. Most tests build their input with
 * stored(), which lays a few fields over a complete command, pass it through read(), and inspect
 * either the draft or the "command" object that sent() takes from saveParams(). Others cover the
 * file picker options, the terminal choices and the table of command kinds. Installed applications
 * come from a fake lookup, so no result depends on the machine.
 */
#include "quorvel_app/manager/command_draft.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel_app/manager/testing/fake_app_lookup.hpp"

namespace quorvel_app::manager {
namespace {

using nlohmann::json;

// Whole top-level members are replaced, not merged: passing "env" discards the base object. Other
// members keep their base value, so a row that changes only "command_type" still has "kind" as
// "open".
json stored(json fields) {
  json base = {{"id", 7},
               {"alias", "a"},
               {"extra_aliases", json::array()},
               {"category", ""},
               {"title", ""},
               {"target", ""},
               {"kind", "open"},
               {"args", json::array()},
               {"working_dir", ""},
               {"env", json::object()},
               {"enabled", true},
               {"revision", 3},
               {"command_type", "path"},
               {"binding", nullptr}};
  for (auto& [key, value] : fields.items()) base[key] = value;
  return base;
}

// Goes through text because fromJson() takes the reply as text, the same way the editor model
// calls it.
CommandDraft read(const json& object) {
  auto draft = CommandDraft::fromJson(object.dump());
  EXPECT_TRUE(draft.has_value());
  return *draft;
}

// The save parameters wrap the command in a "command" member; at() throws if it is absent, which
// fails the test.
json sent(const CommandDraft& draft) { return json::parse(draft.saveParams()).at("command"); }

// Each kind: the stored command, what the form shows, and what a save sends.
struct RoundTrip {
  const char* name;
  // Laid over the base command of stored(), so a row names only what matters for its kind.
  json fields;
  CommandKind kind;
  json expectedSent;  // members checked in the sent command
};

class DraftRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Reads the stored command, saves it and reads the sent command again. The first save may
// normalise fields, as the rows show, but the second must produce identical text; otherwise merely
// opening and saving a command would keep changing it. The id 7 and revision 3 come from stored()
// and must survive, since they tell the engine which command and which revision is being saved.
TEST_P(DraftRoundTrip, FormToSaveParamsToStoredToForm) {
  const auto& row = GetParam();
  auto draft = read(stored(row.fields));
  EXPECT_EQ(draft.kind(), row.kind);
  auto command = sent(draft);
  for (auto& [key, value] : row.expectedSent.items()) EXPECT_EQ(command.at(key), value) << row.name << " " << key;
  EXPECT_EQ(command.at("id"), 7);
  EXPECT_EQ(command.at("revision"), 3);
  // What was sent reads back as the same form.
  auto again = read(command);
  EXPECT_EQ(again.saveParams(), draft.saveParams()) << row.name;
}

// Several rows send something other than what was stored. A path loses its "stale" argument along
// with its environment. A program's working directory " /tmp " is trimmed to "/tmp", while its
// empty second argument stays. A terminal command stored with /bin/bash goes out with /bin/zsh,
// and a shortcut's target "typed" becomes /usr/bin/shortcuts. The last parameter names each test
// after its row, so names must be unique and contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DraftRoundTrip,
    ::testing::Values(
        RoundTrip{"app",
                  {{"command_type", "app"},
                   {"target", "/Applications/Safari.app"},
                   {"args", {"-x"}},
                   {"binding", {{"role", "app"}, {"value", "com.apple.Safari"}}}},
                  CommandKind::app,
                  {{"kind", "open"},
                   {"args", {"-x"}},
                   {"env", json::object()},
                   {"binding", {{"role", "app"}, {"value", "com.apple.Safari"}}}}},
        // An environment left on an open command could never be saved again: it is dropped.
        RoundTrip{"path",
                  {{"command_type", "path"}, {"target", "~/Documents"}, {"args", {"stale"}}, {"env", {{"K", "V"}}}},
                  CommandKind::path,
                  {{"kind", "open"},
                   {"target", "~/Documents"},
                   {"args", json::array()},
                   {"binding", nullptr},
                   {"env", json::object()}}},
        RoundTrip{"url",
                  {{"command_type", "url"}, {"target", "https://example.com"}},
                  CommandKind::url,
                  {{"kind", "open"}, {"target", "https://example.com"}, {"binding", nullptr}}},
        RoundTrip{"web_search",
                  {{"command_type", "web_search"}, {"target", "https://s.example/?q={query}"}},
                  CommandKind::webSearch,
                  {{"kind", "open"}, {"command_type", "web_search"}}},
        RoundTrip{"open_with",
                  {{"command_type", "open_with"},
                   {"target", "/tmp/a.txt"},
                   {"binding", {{"role", "open_with"}, {"value", "com.example.Ed"}}}},
                  CommandKind::openWith,
                  {{"kind", "open"}, {"binding", {{"role", "open_with"}, {"value", "com.example.Ed"}}}}},
        RoundTrip{"program",
                  {{"command_type", "program"},
                   {"kind", "program"},
                   {"target", "/usr/bin/env"},
                   {"args", {"a b", ""}},
                   {"working_dir", " /tmp "},
                   {"env", {{"K", "V"}}}},
                  CommandKind::program,
                  {{"kind", "program"}, {"args", {"a b", ""}}, {"working_dir", "/tmp"}, {"env", {{"K", "V"}}}}},
        RoundTrip{"terminal",
                  {{"command_type", "terminal"},
                   {"kind", "program"},
                   {"target", "/bin/bash"},
                   {"args", {"-lc", "echo hi"}},
                   {"binding", {{"role", "in_terminal"}, {"value", "com.googlecode.iterm2"}}}},
                  CommandKind::terminal,
                  {{"kind", "program"},
                   {"target", "/bin/zsh"},
                   {"args", {"-lc", "echo hi"}},
                   {"binding", {{"role", "in_terminal"}, {"value", "com.googlecode.iterm2"}}}}},
        RoundTrip{
            "shortcut",
            {{"command_type", "shortcut"}, {"kind", "program"}, {"target", "typed"}, {"args", {"run", "Focus"}}},
            CommandKind::shortcut,
            {{"kind", "program"}, {"target", "/usr/bin/shortcuts"}, {"args", {"run", "Focus"}}, {"binding", nullptr}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Valid JSON is not enough: an array and a string are refused just like malformed text.
TEST(CommandDraft, RefusesTextThatIsNoObject) {
  EXPECT_FALSE(CommandDraft::fromJson("not json"));
  EXPECT_FALSE(CommandDraft::fromJson("[1,2]"));
  EXPECT_FALSE(CommandDraft::fromJson("\"text\""));
}

// A member of the wrong type counts as missing and does not make the read fail. One bad element
// spoils a whole list: ["a", 1] gives no arguments at all, not just "a". Without a "command_type"
// the draft is a path, and without an "id" the id is 0.
TEST(CommandDraft, WrongTypesFallBackToDefaults) {
  auto draft = read({{"alias", 5}, {"args", {"a", 1}}, {"enabled", "yes"}, {"binding", "app"}});
  EXPECT_EQ(draft.commandType, "path");
  EXPECT_EQ(draft.kind(), CommandKind::path);
  EXPECT_EQ(draft.alias, "");
  EXPECT_TRUE(draft.args.empty());
  EXPECT_EQ(draft.argsText(), "");
  EXPECT_TRUE(draft.enabled);
  EXPECT_FALSE(draft.bindingRole);
  EXPECT_EQ(draft.id(), 0);
  EXPECT_EQ(draft.defaultTerminal, "com.apple.Terminal");
}

// The form treats "hologram" as a path, so the save drops its arguments and binding and sends the
// kind "open". The type string itself is sent back untouched, so saving does not turn a type this
// form does not know into a path.
TEST(CommandDraft, UnknownTypeIsShownAsPathButSavedAsRead) {
  auto draft =
      read(stored({{"command_type", "hologram"}, {"args", {"x"}}, {"binding", {{"role", "app"}, {"value", "com.x"}}}}));
  EXPECT_EQ(draft.kind(), CommandKind::path);
  auto command = sent(draft);
  EXPECT_EQ(command.at("command_type"), "hologram");
  EXPECT_EQ(command.at("kind"), "open");
  EXPECT_EQ(command.at("args"), json::array());
  EXPECT_EQ(command.at("binding"), nullptr);
}

// The stored list is shown joined with ", " and split again for the save. In "a,b，c  d , " the
// double space and the trailing comma produce empty parts, which are dropped, leaving four
// aliases.
TEST(CommandDraft, ExtraAliasesSplitAtCommasFullWidthCommasAndSpaces) {
  auto draft = read(stored({{"extra_aliases", {"g", "h"}}}));
  EXPECT_EQ(draft.extraAliasesText, "g, h");
  EXPECT_EQ(sent(draft).at("extra_aliases"), json({"g", "h"}));
  draft.extraAliasesText = "a,b，c  d , ";
  EXPECT_EQ(sent(draft).at("extra_aliases"), json({"a", "b", "c", "d"}));
}

// The one-line text and the list are two ways to edit the same arguments. The text splits at
// spaces only, so a tab stays inside an argument. List edits rebuild the text by joining with a
// space: "a" plus an empty argument reads "a ".
TEST(CommandDraft, ArgumentTextAndListEditing) {
  auto draft = read(stored({}));
  draft.setArgsText("  a   b ");
  EXPECT_EQ(draft.args, (std::vector<std::string>{"a", "b"}));
  draft.setArgsText("a\tb");
  EXPECT_EQ(draft.args, (std::vector<std::string>{"a\tb"}));
  draft.setArgsText("a");
  draft.appendArg();
  EXPECT_EQ(draft.args, (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(draft.argsText(), "a ");
  // A list edit is not split again, so "two words" remains one argument even though the joined
  // text no longer shows where it begins or ends.
  draft.setArg("two words", 1);
  EXPECT_EQ(draft.args, (std::vector<std::string>{"a", "two words"}));
  // Index 5 lies past the two arguments, so the call changes nothing.
  draft.setArg("ignored", 5);
  draft.removeArg(0);
  EXPECT_EQ(draft.args, (std::vector<std::string>{"two words"}));
  EXPECT_EQ(draft.argsText(), "two words");
}

// A program's arguments are no shell script, so switching replaces ["x"] with the pair "-lc" and
// an empty script, and binds the draft's default terminal.
TEST(CommandDraft, SwitchingToTerminalPreparesScriptAndTerminal) {
  auto draft = read(stored({{"command_type", "program"}, {"args", {"x"}}}));
  draft.defaultTerminal = "com.example.Term";
  draft.setKind(CommandKind::terminal);
  EXPECT_EQ(draft.args, (std::vector<std::string>{"-lc", ""}));
  EXPECT_EQ(draft.bindingRole, "in_terminal");
  EXPECT_EQ(draft.bindingValue, "com.example.Term");
  EXPECT_EQ(draft.argsText(), "x");  // the one-line text is not touched

  // Arguments and terminal that already fit survive a detour through another kind: after program
  // and back, the script is still "ls" and iTerm is still bound.
  auto iterm = read(stored({{"command_type", "terminal"},
                            {"args", {"-lc", "ls"}},
                            {"binding", {{"role", "in_terminal"}, {"value", "com.googlecode.iterm2"}}}}));
  iterm.setKind(CommandKind::program);
  iterm.setKind(CommandKind::terminal);
  EXPECT_EQ(iterm.script(), "ls");
  EXPECT_EQ(iterm.terminalBundleId(), "com.googlecode.iterm2");

  // The kind is terminal before and after, yet setKind() still replaces the "app" binding, whose
  // role does not fit. The draft's default terminal, com.apple.Terminal here, takes its place.
  auto appBound = read(stored(
      {{"command_type", "terminal"}, {"args", {"-lc", "ls"}}, {"binding", {{"role", "app"}, {"value", "com.x"}}}}));
  appBound.setKind(CommandKind::terminal);
  EXPECT_EQ(appBound.bindingRole, "in_terminal");
  EXPECT_EQ(appBound.bindingValue, "com.apple.Terminal");
}

// An "open_with" role does not suit an application command, so the save sends null instead of a
// binding meant for another type. A command without a binding sends null as well.
TEST(CommandDraft, BindingOnlyWhenRoleFitsType) {
  auto draft = read(stored({{"command_type", "open_with"}, {"binding", {{"role", "open_with"}, {"value", "com.e"}}}}));
  draft.setKind(CommandKind::app);
  EXPECT_EQ(sent(draft).at("binding"), nullptr);
  auto empty = read(stored({{"command_type", "open_with"}}));
  EXPECT_EQ(sent(empty).at("binding"), nullptr);
}

// Names lose spaces, tabs and the wide U+3000 at both ends, but the category keeps its newline
// because the trim does not count line breaks as spaces. The target is sent as typed, since spaces
// can belong to a path.
TEST(CommandDraft, TrimsNamesButNotTargets) {
  auto draft = read(stored({}));
  draft.alias = "  gh\t";
  draft.title = "\u3000标题 ";
  draft.category = " 工作\n";
  draft.target = " /tmp/x ";
  auto command = sent(draft);
  EXPECT_EQ(command.at("alias"), "gh");
  EXPECT_EQ(command.at("title"), "标题");
  EXPECT_EQ(command.at("category"), "工作\n");
  EXPECT_EQ(command.at("target"), " /tmp/x ");
}

// Comparing saveParams() text tells whether anything to be saved has changed. That needs a stable
// order of members: "future_key" is given as z, a and written as a, z. It also shows that members
// unknown to the draft are kept. The default terminal is not sent, so changing it leaves the text
// equal, while changing `enabled` does not.
TEST(CommandDraft, FingerprintFollowsSavedFieldsOnly) {
  auto draft = read(stored({{"future_key", {{"z", 1}, {"a", 2}}}}));
  auto first = draft.saveParams();
  EXPECT_EQ(draft.saveParams(), first);
  EXPECT_NE(first.find(R"("future_key":{"a":2,"z":1})"), std::string::npos);
  draft.defaultTerminal = "com.other";
  EXPECT_EQ(draft.saveParams(), first);
  draft.enabled = false;
  EXPECT_NE(draft.saveParams(), first);
}

// The shortcut name is the argument after "run": with ["run"] alone it is empty, and setting
// "Focus" adds it. The one-line text stays "run", because these setters do not rebuild it. A
// script keeps its line breaks.
TEST(CommandDraft, ScriptAndShortcutViewsOverArguments) {
  auto draft = read(stored({{"args", {"run"}}}));
  EXPECT_EQ(draft.shortcutName(), "");
  draft.setShortcutName("Focus");
  EXPECT_EQ(draft.args, (std::vector<std::string>{"run", "Focus"}));
  EXPECT_EQ(draft.argsText(), "run");
  EXPECT_EQ(draft.script(), "");
  draft.setScript("echo 1\necho 2");
  EXPECT_EQ(draft.script(), "echo 1\necho 2");
}

// The engine refuses an application command with arguments: the form offers none for applications, and shows
// those an application command carries anyway read-only.
TEST(CommandDraft, ArgumentsAreEditableForProgramsOnly) {
  struct Case {
    const char* type;
    std::vector<std::string> args;
    ArgsAccess access;
  };
  // For an application the arguments decide the access: none without any, read-only with
  // "--new-window". A path carrying "-x" still offers none, in line with the round trip above,
  // where a path is sent without arguments.
  const Case cases[] = {
      {"program", {}, ArgsAccess::editable},
      {"program", {"-x"}, ArgsAccess::editable},
      {"app", {}, ArgsAccess::none},
      {"app", {"--new-window"}, ArgsAccess::readOnly},
      {"path", {"-x"}, ArgsAccess::none},
      {"open_with", {}, ArgsAccess::none},
      {"terminal", {"-lc", "ls"}, ArgsAccess::none},
      {"shortcut", {"run", "Focus"}, ArgsAccess::none},
      {"url", {}, ArgsAccess::none},
  };
  for (const auto& row : cases) {
    auto draft = read(stored({{"command_type", row.type}, {"args", row.args}}));
    EXPECT_EQ(draft.argsAccess(), row.access) << row.type << " with " << row.args.size() << " arguments";
  }
  // Switching a program with arguments to an application keeps them, read-only; back to a program edits them.
  auto draft = read(stored({{"command_type", "program"}, {"args", {"-x"}}}));
  draft.setKind(CommandKind::app);
  EXPECT_EQ(draft.argsAccess(), ArgsAccess::readOnly);
  EXPECT_EQ(draft.args, std::vector<std::string>{"-x"});
  draft.setKind(CommandKind::program);
  EXPECT_EQ(draft.argsAccess(), ArgsAccess::editable);
}

// Picking an application fills three things at once: the target path, the binding from the
// identifier the lookup returns, and the empty title from the display name.
TEST(CommandDraft, PickedFilesAndPickerOptions) {
  testing::FakeAppLookup apps;
  apps.install("com.apple.Safari", "/Applications/Safari.app");
  auto draft = read(stored({{"command_type", "app"}}));
  EXPECT_EQ(draft.targetPickerOptions(), FilePickerOptions::applications());
  draft.applyPickedTarget("/Applications/Safari.app", apps);
  EXPECT_EQ(draft.target, "/Applications/Safari.app");
  EXPECT_EQ(draft.bindingRole, "app");
  EXPECT_EQ(draft.bindingValue, "com.apple.Safari");
  EXPECT_EQ(draft.title, "Safari");

  auto openWith = read(stored({{"command_type", "open_with"}}));
  EXPECT_TRUE(openWith.targetPickerOptions().directories);
  EXPECT_FALSE(openWith.targetPickerOptions().packagesAsDirectories);
  EXPECT_EQ(openWith.openWithAppName(apps), "");
  // The lookup knows no identifier for this path, so there is nothing to bind and the role stays
  // unset.
  openWith.applyPickedOpenWithApp("/nowhere/NoBundle.app", apps);
  EXPECT_FALSE(openWith.bindingRole);
  openWith.applyPickedOpenWithApp("/Applications/Safari.app", apps);
  EXPECT_EQ(openWith.openWithAppName(apps), "Safari");
  // With no installed application for the identifier, the form shows the identifier itself, not an
  // empty name.
  openWith.bindingValue = "com.missing";
  EXPECT_EQ(openWith.openWithAppName(apps), "com.missing");

  // A program may lie inside an .app bundle, so this picker has to enter packages, which the
  // open-with picker above treats as single items.
  auto program = read(stored({{"command_type", "program"}}));
  EXPECT_TRUE(program.targetPickerOptions().packagesAsDirectories);
  EXPECT_FALSE(program.targetPickerOptions().directories);
}

TEST(TerminalChoice, OptionsFollowInstalledAndCurrent) {
  testing::FakeAppLookup apps;
  using Options = std::vector<std::pair<TerminalChoice, std::string>>;
  // Nothing is installed in this lookup, yet Terminal and the "other" entry are offered. iTerm
  // joins them below because it is the current value.
  EXPECT_EQ(terminalOptions("", apps), (Options{{TerminalChoice::terminal, "终端"}, {TerminalChoice::other, "其他…"}}));
  EXPECT_EQ(terminalOptions("com.googlecode.iterm2", apps), (Options{{TerminalChoice::terminal, "终端"},
                                                                     {TerminalChoice::iterm, "iTerm"},
                                                                     {TerminalChoice::other, "其他…"}}));
  // The last entry stands for a current terminal that is neither of the two known ones. It shows
  // the raw identifier while the application is not installed and its display name, "Warp", once
  // it is.
  EXPECT_EQ(terminalOptions("com.gone", apps).back(),
            (std::pair<TerminalChoice, std::string>{TerminalChoice::other, "com.gone"}));
  apps.install("dev.warp", "/Applications/Warp.app");
  EXPECT_EQ(terminalOptions("dev.warp", apps).back().second, "Warp");
  EXPECT_EQ(terminalChoiceFor("com.apple.Terminal"), TerminalChoice::terminal);
  EXPECT_EQ(terminalChoiceFromRaw("iterm"), TerminalChoice::iterm);
  EXPECT_FALSE(terminalChoiceFromRaw("Iterm"));
}

// Raw values are the "command_type" strings of stored commands, so changing one would leave
// existing commands unrecognised. The loop runs over the expected list by index, which also fixes
// the order; a kind appended to allCommandKinds needs a row here to be covered.
TEST(CommandKind, RawValuesAndLabelsInOrder) {
  const std::vector<std::pair<std::string, std::string>> expected = {{"app", "应用"},
                                                                     {"path", "文件或文件夹"},
                                                                     {"url", "网址"},
                                                                     {"web_search", "网页搜索"},
                                                                     {"open_with", "用指定应用打开"},
                                                                     {"program", "程序"},
                                                                     {"terminal", "终端命令"},
                                                                     {"shortcut", "快捷指令"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rawValue(allCommandKinds[i]), expected[i].first);
    EXPECT_EQ(label(allCommandKinds[i]), expected[i].second);
    EXPECT_EQ(commandKindFromRaw(expected[i].first), allCommandKinds[i]);
  }
  // The lookup is case-sensitive.
  EXPECT_FALSE(commandKindFromRaw("App"));
}

}  // namespace
}  // namespace quorvel_app::manager
