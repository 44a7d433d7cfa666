/*
 * Checks how a command's type is worked out, stored, validated and written as JSON. derive_type
 * reads the type from the binding, kind and target; CommandDto::encode goes the other way and
 * shapes the command to fit a chosen type; validate_typed then refuses a command whose contents do
 * not match it. CommandDto has two JSON writers, a direct one and one through a value tree, and
 * these must agree byte for byte. The last test covers the same split for list items.
 */
#include <gtest/gtest.h>

#include <quorvel_core/strict_json.hpp>

#include "quorvel_mac_core/command_type.hpp"
#include "quorvel_mac_core/items.hpp"
#include "support/print_error.hpp"

namespace quorvel_mac_core::command_type {
namespace {

using quorvel_core::ActionKind;
using quorvel_core::Command;

// The target is first copied into create and moved into the field afterwards, so the command holds
// exactly the text given, outer spaces included. Kind and arguments are set directly as well,
// which allows combinations that do not fit together.
Command cmd(ActionKind kind, std::string target, std::vector<std::string> args = {}) {
  Command c = Command::create("a", "标题", target);
  c.target = std::move(target);
  c.kind = kind;
  c.args = std::move(args);
  return c;
}

// A binding wins over the rest: /bin/ls bound as app is an app. An app target may end in a slash,
// but .APP in capitals counts as a plain path. Spaces around the shortcuts program are ignored,
// while the argument " run" with its space is not accepted and leaves a plain program.
TEST(DeriveTypeTest, FollowsBindingThenKindThenTarget) {
  struct Case {
    Command command;
    std::optional<Binding> binding;
    CommandType expected;
  } cases[] = {
      {cmd(ActionKind::open, "/Applications/Safari.app/"), std::nullopt, CommandType::app},
      {cmd(ActionKind::open, "/Applications/Safari.APP"), std::nullopt, CommandType::path},
      {cmd(ActionKind::open, "~/Documents"), std::nullopt, CommandType::path},
      {cmd(ActionKind::open, "https://s.example/?q={query}"), std::nullopt, CommandType::web_search},
      {cmd(ActionKind::open, "mailto:a@b"), std::nullopt, CommandType::url},
      {cmd(ActionKind::program, " /usr/bin/shortcuts ", {"run", "Name"}), std::nullopt, CommandType::shortcut},
      {cmd(ActionKind::program, "/usr/bin/shortcuts", {" run", "Name"}), std::nullopt, CommandType::program},
      {cmd(ActionKind::program, "/bin/ls"), Binding{BindingRole::app, "com.a"}, CommandType::app},
      {cmd(ActionKind::open, "/x"), Binding{BindingRole::in_terminal, "com.t"}, CommandType::terminal},
  };
  for (const auto& c : cases) EXPECT_EQ(derive_type(c.command, c.binding), c.expected) << c.command.target;
}

TEST(CommandDtoTextTest, IsWhatTheTreeDumpsTo) {
  Command full = cmd(ActionKind::program, "/bin/sh \"q\"", {"-c", "echo \\ \t ok", "音乐"});
  // One above 2^53, a value a double cannot hold, so a trip through floating point would change
  // the digits.
  full.id = 9'007'199'254'740'993;
  full.revision = -1;
  full.extra_aliases = {"b", "中文"};
  full.category = "工作";
  full.working_dir = "~/x";
  // A newline in a key and a control byte in a value make both writers escape keys as well as
  // values, and in the same way.
  full.env = {{"A", "1"}, {"B\n", "\x01\x7f"}};
  full.enabled = false;
  const CommandDto cases[] = {
      CommandDto::from_command(cmd(ActionKind::open, "/A.app"), std::nullopt),
      CommandDto::from_command(full, Binding{BindingRole::in_terminal, "com.t \"x\""}),
  };
  for (const CommandDto& dto : cases) {
    std::string text;
    dto.append_json_text(text);
    // Equal text also means the direct writer must use the tree's key order, not just the same
    // values.
    EXPECT_EQ(text, quorvel_core::dump_json(dto.to_json()));
  }
  // Bytes that are not UTF-8 are replaced, so the text stays JSON.
  Command odd = cmd(ActionKind::open, "cut \xE9\x9F");
  // Together with the sequence cut short in the target, this puts broken bytes into two fields.
  // The strict parser must still accept the whole text.
  odd.title = "\xFF";
  std::string text;
  CommandDto::from_command(odd, std::nullopt).append_json_text(text);
  auto read = quorvel_core::parse_json_strict(text);
  ASSERT_TRUE(read.has_value()) << text;
  EXPECT_EQ((*read)["title"], "\xEF\xBF\xBD");
}

// The list writes its rows directly and a single command goes out as a value tree: both put one U+FFFD for
// each maximal subpart of a broken sequence (the longest start of a well-formed one, else one byte).
TEST(CommandDtoTextTest, BrokenSequencesAreReplacedAsTheTreeReplacesThem) {
  // Follows which bytes may come second. After E2, 82 is allowed, so the pair is one cut sequence
  // and gives one mark before the z. After E0 a second byte of 80 is not allowed, so each of the
  // three bytes gives its own mark. F4 90 fails in the same way and gives four.
  const struct {
    std::string bytes;
    std::string title;
  } cases[] = {
      {"\xE2\x82z", "\xEF\xBF\xBDz"},                                            // three-byte sequence cut short
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},                                          // four-byte sequence cut at the end
      {"\xF0\x9F\x98\xF0\x9F\x98\x80", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},          // cut, then whole
      {"\xC2", "\xEF\xBF\xBD"},                                                  // a lead byte alone at the end
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong: no lead at all
      {"\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong three bytes
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
      {"\x80\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // continuation bytes alone
      {"\xFF"
       "a\xFE",
       "\xEF\xBF\xBD"
       "a\xEF\xBF\xBD"},                                     // never in UTF-8
      {"\xE9\x9F\xB3\xE9\x9F", "\xE9\x9F\xB3\xEF\xBF\xBD"},  // whole, then cut
  };
  for (const auto& c : cases) {
    Command broken = cmd(ActionKind::open, "/x");
    // Set after the command is built, so the raw bytes reach the DTO as written.
    broken.title = c.bytes;
    const CommandDto dto = CommandDto::from_command(broken, std::nullopt);
    std::string listed;
    dto.append_json_text(listed);
    const std::string single = quorvel_core::dump_json(dto.to_json());
    EXPECT_EQ(listed, single) << c.title;
    // Two writers could agree on a wrong answer, so the title is also read back and compared with
    // the expected text.
    auto read = quorvel_core::parse_json_strict(listed);
    ASSERT_TRUE(read.has_value()) << listed;
    EXPECT_EQ((*read)["title"], c.title);
  }
}

// For a terminal command the kind becomes program and the shell becomes /bin/zsh, whatever was
// there before, while the binding's value keeps its spaces. A url turns the kind into open. An app
// command drops its open_with binding.
TEST(EncodeTest, KindTargetAndBindingFollowTheType) {
  CommandDto terminal{cmd(ActionKind::open, "/bin/bash", {"-lc", "ls"}), Binding{BindingRole::in_terminal, " com.t "},
                      CommandType::terminal};
  CommandDto encoded = CommandDto::encode(terminal);
  EXPECT_EQ(encoded.command.target, "/bin/zsh");
  EXPECT_EQ(encoded.command.kind, ActionKind::program);
  EXPECT_EQ(encoded.binding->value, " com.t ");

  CommandDto url{cmd(ActionKind::program, "https://a"), std::nullopt, CommandType::url};
  EXPECT_EQ(CommandDto::encode(url).command.kind, ActionKind::open);
  CommandDto app{cmd(ActionKind::open, "/A.app"), Binding{BindingRole::open_with, "com.a"}, CommandType::app};
  EXPECT_FALSE(CommandDto::encode(app).binding);
  // A value of spaces is treated as no binding at all. Validation then finds none and asks for the
  // application to be chosen.
  CommandDto opener{cmd(ActionKind::open, "/f"), Binding{BindingRole::open_with, "  "}, CommandType::open_with};
  CommandDto blank_opener = CommandDto::encode(opener);
  EXPECT_FALSE(blank_opener.binding);
  EXPECT_EQ(validate_typed(blank_opener).error().message, "请选择用来打开它的应用");
}

// A url needs a scheme of at least two characters that starts with a letter: "C:/x" and "1a:x"
// fail, "ab:x" passes. Other cases have well-formed contents that derive_type would read as
// another type, such as /A.app entered as a path; the message then names the type to choose.
TEST(ValidateTypedTest, MessagesPerType) {
  struct Case {
    CommandDto dto;
    const char* message;  // nullptr: valid
  } cases[] = {
      {{cmd(ActionKind::open, "C:/x"), std::nullopt, CommandType::url}, "网址需要以协议开头，例如 https://"},
      {{cmd(ActionKind::open, "1a:x"), std::nullopt, CommandType::url}, "网址需要以协议开头，例如 https://"},
      {{cmd(ActionKind::open, "ab:x"), std::nullopt, CommandType::url}, nullptr},
      {{cmd(ActionKind::open, "https://x/{query}"), std::nullopt, CommandType::url},
       "网址里有 {query}，请把类型改为「网页搜索」"},
      {{cmd(ActionKind::open, "https://x/"), std::nullopt, CommandType::web_search},
       "网页搜索的网址里需要包含 {query}"},
      {{cmd(ActionKind::open, "Safari"), std::nullopt, CommandType::app}, "应用需要填写以 .app 结尾的完整路径"},
      {{cmd(ActionKind::program, "ls"), std::nullopt, CommandType::program},
       "程序需要填写可执行文件的完整路径（以 / 开头）"},
      {{cmd(ActionKind::program, "/usr/bin/shortcuts", {"run", "N"}), std::nullopt, CommandType::program},
       "按填写的内容会被识别为「快捷指令」，请把类型改为「快捷指令」"},
      {{cmd(ActionKind::program, "/bin/zsh", {"-lc", "  "}), Binding{BindingRole::in_terminal, "t"},
        CommandType::terminal},
       "终端命令的脚本不能为空"},
      {{cmd(ActionKind::program, "/bin/zsh", {"-lc", "ls"}), std::nullopt, CommandType::terminal},
       "请选择运行脚本的终端应用"},
      {{cmd(ActionKind::program, "/usr/bin/shortcuts", {"run"}), std::nullopt, CommandType::shortcut},
       "请填写要运行的快捷指令名称"},
      {{cmd(ActionKind::open, "docs"), std::nullopt, CommandType::path},
       "请填写文件或文件夹的完整路径（以 / 或 ~/ 开头）"},
      {{cmd(ActionKind::open, "/A.app"), std::nullopt, CommandType::path},
       "按填写的内容会被识别为「应用」，请把类型改为「应用」"},
      {{cmd(ActionKind::open, "~/f"), Binding{BindingRole::open_with, "com.a"}, CommandType::open_with}, nullptr},
  };
  for (const auto& c : cases) {
    auto result = validate_typed(c.dto);
    if (!c.message) {
      EXPECT_TRUE(result) << c.dto.command.target;
    } else {
      // ASSERT is needed here, because the error can be read only when the result holds one.
      ASSERT_FALSE(result) << c.message;
      EXPECT_EQ(result.error(), CoreError::make(ErrorCode::invalid_argument, c.message));
    }
  }
}

// A binding may be null, a pair in an array, or an object with role and value, in which the
// additional key "more" is ignored. Role names must match exactly: "App" and " app" are both
// refused.
TEST(CommandDtoJsonTest, ReadsBindingFormsAndRequiresTheType) {
  nlohmann::json base = CommandDto::from_command(cmd(ActionKind::open, "/A.app"), std::nullopt).to_json();
  EXPECT_EQ(base.size(), 14u);
  EXPECT_TRUE(base["binding"].is_null());
  EXPECT_EQ(base["command_type"], "app");
  auto plain = CommandDto::from_json(base);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_FALSE(plain->binding);

  base["binding"] = nlohmann::json::array({"app", "com.apple.Safari"});
  EXPECT_EQ(CommandDto::from_json(base)->binding, (Binding{BindingRole::app, "com.apple.Safari"}));
  base["binding"] = {{"role", "open_with"}, {"value", "com.x"}, {"more", 1}};
  EXPECT_EQ(CommandDto::from_json(base)->binding, (Binding{BindingRole::open_with, "com.x"}));
  base["binding"] = {{"role", "App"}, {"value", "com.x"}};
  EXPECT_FALSE(CommandDto::from_json(base));
  // Taking the binding out also removes the bad role set above, so that role cannot be what makes
  // the next read fail.
  base.erase("binding");
  base.erase("command_type");
  EXPECT_FALSE(CommandDto::from_json(base));
  EXPECT_FALSE(parse_binding_role(" app"));
}

// The typed text is trimmed before it goes into the title. items_json writes its keys in a fixed
// order starting with "key", while to_json gives a tree that sorts them, so its text starts with
// accepts_args.
TEST(ItemTest, CreateOfferAndDirectJson) {
  items::Item create = items::Item::create("  Notes  ");
  EXPECT_EQ(create.title, "创建命令 “Notes”");
  EXPECT_EQ(items::items_json({create}),
            R"([{"key":"create","kind":"create","title":"创建命令 “Notes”","subtitle":"按 ↩ 新建一条命令",)"
            R"("alias":null,"icon_path":null,"command_type":null,"accepts_args":false,"dangerous":false,"score":0}])");
  EXPECT_EQ(items::items_json({}), "[]");
  EXPECT_EQ(create.to_json().dump().substr(0, 20), R"({"accepts_args":fals)");
}

}  // namespace
}  // namespace quorvel_mac_core::command_type
