// A bounded, deterministic fuzz run over the readers of import files (ALTRun lists, ALMRun INI files and the own
// JSON export): seeds that reach each reader's branches, mutated by a fixed-seed generator. A reader may refuse
// a file; it must never crash or read out of bounds (the sanitizer build checks that), and every row it gives
// keeps the row limit.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvel_runtime/import.hpp"
#include "quorvel_runtime/legacy.hpp"

namespace quorvel_runtime {
namespace {

const std::vector<std::string> seeds = {
    "% c\r\nF12|  |记事本|打开记事本|C:\\Windows\\notepad.exe\r\ncalc,计算器,calc.exe\n说明，，x\n",
    "F3|%1|a|b|\"C:\\Program Files\\x.exe\" -y \\\"q\\\" %P\n@run,t,x\n",
    "[cmds/10]\nname=编辑器\ncmd=\"C:\\Program Files\\E\\e.exe\" -n\nkey=Ctrl+E\n[cmds\\2]\nCMD=a.exe\ncmd=b\n"
    "[Command/1]\nworkdir=${x}\n[cmds/3]\ncmd=--lua x\n",
    R"({"format":"quorvel-command-export","version":2,"commands":[{"id":1,"alias":"a","extra_aliases":["b"],)"
    R"("category":"c","title":"t","target":"/x","kind":"program","args":["-a"],"working_dir":"/w",)"
    R"("env":{"A":"1"},"enabled":true,"revision":1}]})",
    "\xEF\xBB\xBF{\"format\":\"quorvel-command-export\",\"version\":1,\"commands\":[]}",
    std::string("\xFF\xFE"
                "a\0,\0b\0",
                8),
};

std::string mutate(std::string text, std::mt19937& rng) {
  static const std::string tokens[] = {",",        "，",   "|",    "F",  "%",     "\"",   "\\",
                                       "[",        "]",    "=",    "\n", "\r",    "{",    "}",
                                       "\xC4\xE3", "\x80", "\xff", "${", "cmds/", "null", "\"env\":{}"};
  const int edits = 1 + static_cast<int>(rng() % 5);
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

TEST(ImportReadersFuzz, ReadersRefuseOrReadButNeverFail) {
  std::mt19937 rng(7106);
  for (int round = 0; round < 20000; ++round) {
    const std::string bytes = mutate(seeds[rng() % seeds.size()], rng);
    for (const char* name : {"/lists/ShortCutList.txt", "/lists/ALMRun.ini"}) {
      if (auto list = legacy::read_legacy(name, bytes)) {
        EXPECT_LE(list->rows.size(), legacy::max_rows);
      }
    }
    if (auto document = import::parse_json(bytes)) {
      EXPECT_LE(document->commands.size(), import::max_import_commands);
    }
  }
}

}  // namespace
}  // namespace quorvel_runtime
