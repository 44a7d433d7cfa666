/*
 * Answers the requests that read, change and draft commands. A write checks its parameters, gets
 * the library service, queues the work and waits for it; the engine is told through
 * commands_changed only once the library has succeeded. A command's binding is stored through the
 * engine, apart from the library, so saving takes two steps in a fixed order. Drafts are built
 * from an item key or typed text and store nothing.
 */
#include <quorvel_core/alias.hpp>
#include <quorvel_core/normalize.hpp>

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "operations/api_ops_texts.hpp"
#include "quorvel_mac_core/api.hpp"
#include "quorvel_mac_core/json_out.hpp"

namespace quorvel_mac_core::api {
namespace {

using command_type::Binding;
using command_type::BindingRole;
using command_type::CommandDto;
using command_type::CommandType;
using engine::Engine;

quorvel_store::Selection to_store(const Selection& items) {
  quorvel_store::Selection out;
  for (const auto& [id, revision] : items) out.push_back({id, revision});
  return out;
}

// The root locale keeps the result independent of the user's language: “I” becomes “i” here, while
// Turkish rules would give a dotless “ı”.
std::string lower(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

// Only the alias is derived and lower-cased; title and target are taken as given. The alias source
// can differ from the title: an application passes its file stem for the alias and its display
// title for the title. Nothing is validated or saved here.
CommandDto draft(std::string_view alias_source, std::string title, std::string target, CommandType type,
                 std::optional<Binding> binding = std::nullopt) {
  auto command = quorvel_core::Command::create(lower(quorvel_core::alias_from_name(alias_source)), title, target);
  return CommandDto{std::move(command), std::move(binding), type};
}

// The last component of a path; a folder dropped with a trailing "/" is still named by its own name.
std::string last_component(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  // “/a/b//” has been cut to “/a/b” and gives “b”. A lone “/” survives the loop but has no
  // filename, so it gives an empty string, as “..” does; the caller must have a fallback for that.
  std::string name = std::filesystem::path(path).filename().string();
  return name == ".." ? std::string() : name;
}

// A batch operation: read the selection (and the operation's own value), queue it, wait, then react.
template <class Submit>
Result<Json> batch(Engine& engine, const Selection& items, Submit submit) {
  // A failed wait returns before commands_changed, so the engine hears only of batches the library
  // completed.
  auto library = service(engine);
  if (!library) return std::unexpected(library.error());
  auto outcome = wait(*library, submit(*library, to_store(items)));
  if (!outcome) return std::unexpected(outcome.error());
  engine.commands_changed();
  return batch_result(*outcome);
}

}  // namespace

Result<Json> commands_get(Engine& engine, const Json& params) {
  auto id = param<std::int64_t>(params, "id");
  if (!id) return std::unexpected(id.error());
  // Asked for only to tell two failures apart: a library that cannot be had gives the service
  // error, which leaves not_found for an id the engine does not know.
  if (auto library = service(engine); !library) return std::unexpected(library.error());
  if (auto dto = engine.command_dto(*id)) return dto->to_json();
  return fail(ErrorCode::not_found, std::string(texts::kCommandGone));
}

// With no parameters the answer is {"commands":[…]} for an empty filter. ids_only swaps the rows
// for {"ids":[…]}, and with_categories puts "categories" in front of either, which keeps the keys
// in alphabetical order.
Result<std::string> commands_list_text(Engine& engine, const Json& params) {
  auto filter = optional<std::string>(params, "filter");
  if (!filter) return std::unexpected(filter.error());
  auto library = service(engine);
  if (!library) return std::unexpected(library.error());
  auto ids_only = optional<bool>(params, "ids_only");
  if (!ids_only) return std::unexpected(ids_only.error());
  auto with_categories = optional<bool>(params, "with_categories");
  if (!with_categories) return std::unexpected(with_categories.error());
  // The binary search over the rows further down relies on these ids being in ascending order.
  const std::vector<std::int64_t> ids = library->filter_ids(filter->value_or(""));
  // Written as text in the keys' byte order: a tree of the whole library would cost more than the listing.
  std::string out = "{";
  if (with_categories->value_or(false)) {
    // The rows and their categories from one look at the library, so a reload needs one call.
    std::vector<std::string> names;
    for (auto& [normalized, shown] : library->categories()) names.push_back(std::move(shown));
    json_out::append_key(out, "categories", true);
    json_out::append_strings(out, names);
  }
  // False once "categories" has been written, since the next key then no longer opens the object.
  const bool first = !with_categories->value_or(false);
  if (ids_only->value_or(false)) {
    // A caller that already holds the rows needs only which of them match: no command is copied or written.
    json_out::append_key(out, "ids", first);
    out.push_back('[');
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i > 0) out.push_back(',');
      json_out::append_int(out, ids[i]);
    }
  } else {
    json_out::append_key(out, "commands", first);
    out.push_back('[');
    bool first_row = true;
    // Rows come out in the order of command_dtos; the filtered ids serve only as a membership
    // test. When the engine has no rows to give, the list is empty rather than an error.
    for (const auto& dto : engine.command_dtos().value_or(std::vector<CommandDto>{})) {
      if (!std::binary_search(ids.begin(), ids.end(), dto.command.id)) continue;
      if (!first_row) out.push_back(',');
      first_row = false;
      dto.append_json_text(out);
    }
  }
  // Closes the array and the object for both branches, so each of them must leave its array open.
  out += "]}";
  return out;
}

// Parses the text form back instead of building a tree of its own, so the two forms cannot drift
// apart in fields or filtering.
Result<Json> commands_list(Engine& engine, const Json& params) {
  auto text = commands_list_text(engine, params);
  if (!text) return std::unexpected(text.error());
  return Json::parse(*text);
}

// Decoding, encoding and both validations come before the library is asked for, so a bad request
// never reaches the queue. The command is saved first and its binding second.
Result<Json> commands_save(Engine& engine, const Json& params) {
  if (!params.is_object() || !params.contains("command")) return std::unexpected(missing_param("command"));
  auto read = CommandDto::from_json(params["command"]);
  if (!read) return std::unexpected(malformed_param("command"));
  CommandDto encoded = CommandDto::encode(std::move(*read));
  if (auto valid = encoded.command.validate(); !valid) return std::unexpected(invalid(valid.error()));
  if (auto typed = command_type::validate_typed(encoded); !typed) return std::unexpected(typed.error());
  auto library = service(engine);
  if (!library) return std::unexpected(library.error());
  auto outcome = wait(*library, library->save_async(encoded.command));
  if (!outcome) return std::unexpected(outcome.error());

  // The binding is stored under the id the library reports, so it cannot be written before the
  // save has finished.
  auto stored = engine.set_binding(outcome->command.id, encoded.binding);
  // Comes before the check of the binding's result: the command is already stored, and the engine
  // must learn of it even if the binding was not.
  engine.commands_changed();
  if (!stored) {
    engine.log().warn("command binding not saved");
    engine.emit(events::Warning{std::string(texts::kBindingNotSaved)});
    return fail(ErrorCode::database, std::string(texts::kBindingNotSaved));
  }
  // Built from the command the library returned, so the caller sees the stored values and not
  // merely an echo of its request.
  CommandDto saved = CommandDto::from_command(outcome->command, encoded.binding);
  return Json{{"backup_warning", optional_text(outcome->backup_warning)}, {"command", saved.to_json()}};
}

Result<Json> commands_delete(Engine& engine, const Json& params) {
  auto id = param<std::int64_t>(params, "id");
  if (!id) return std::unexpected(id.error());
  auto revision = param<std::int64_t>(params, "revision");
  if (!revision) return std::unexpected(revision.error());
  auto library = service(engine);
  if (!library) return std::unexpected(library.error());
  auto outcome = wait(*library, library->delete_async(*id, *revision));
  if (!outcome) return std::unexpected(outcome.error());
  engine.commands_changed();
  return Json{{"backup_warning", optional_text(outcome->backup_warning)}};
}

Result<Json> commands_delete_many(Engine& engine, const Json& params) {
  auto items = selection(params);
  if (!items) return std::unexpected(items.error());
  return batch(engine, *items, [](const quorvel_runtime::Service& s, quorvel_store::Selection sel) {
    return s.delete_many_async(std::move(sel));
  });
}

Result<Json> commands_set_enabled(Engine& engine, const Json& params) {
  auto items = selection(params);
  if (!items) return std::unexpected(items.error());
  auto enabled = param<bool>(params, "enabled");
  if (!enabled) return std::unexpected(enabled.error());
  // Capturing by reference works because batch calls this function before it returns, while
  // `enabled` is still alive.
  return batch(engine, *items, [&](const quorvel_runtime::Service& s, quorvel_store::Selection sel) {
    return s.set_enabled_async(std::move(sel), *enabled);
  });
}

Result<Json> commands_set_category(Engine& engine, const Json& params) {
  auto items = selection(params);
  if (!items) return std::unexpected(items.error());
  auto category = param<std::string>(params, "category");
  if (!category) return std::unexpected(category.error());
  return batch(engine, *items, [&](const quorvel_runtime::Service& s, quorvel_store::Selection sel) {
    return s.set_category_async(std::move(sel), *category);
  });
}

Result<Json> commands_categories(Engine& engine) {
  auto library = service(engine);
  if (!library) return std::unexpected(library.error());
  Json list = Json::array();
  for (const auto& [normalized, shown] : library->categories()) list.push_back(shown);
  return Json{{"categories", std::move(list)}};
}

// A key wins over a query: when both are given, the query is ignored even if the key turns out to
// be gone or of a kind that cannot be drafted. The key's prefix picks the command type.
Result<Json> commands_draft_for_item(Engine& engine, const Json& params) {
  auto key = optional<std::string>(params, "key");
  if (!key) return std::unexpected(key.error());
  auto query = optional<std::string>(params, "query");
  if (!query) return std::unexpected(query.error());

  if (*key) {
    const std::string& k = **key;
    if (k.starts_with("app:")) {
      // `entry` points into the catalog, so the draft copies what it needs before the callback
      // ends.
      auto built = engine.with_catalog([&](const catalog::Catalog& catalog) -> Result<CommandDto> {
        const auto* entry = catalog.get(k);
        if (!entry) return std::unexpected(gone());
        std::optional<Binding> binding;
        // Without a bundle identifier there is no binding, and the draft rests on the path alone.
        if (!entry->bundle_id.empty()) binding = Binding{BindingRole::app, entry->bundle_id};
        // File names can hold bytes that are not valid UTF-8, which JSON text cannot carry, hence
        // the clean-up of the path.
        return draft(entry->file_stem, entry->title, json_out::sanitize_utf8(entry->path.string()), CommandType::app,
                     std::move(binding));
      });
      if (!built) return std::unexpected(built.error());
      return built->to_json();
    }
    if (k.starts_with("sys:")) {
      auto item = engine.system_item(k);
      if (!item) return std::unexpected(gone());
      using Action = engine::SystemItemView::Action;
      if (item->action == Action::internal) return std::unexpected(invalid(std::string(texts::kOwnFeature)));
      if (item->action == Action::open_url)
        return draft(item->title, item->title, item->url, CommandType::url).to_json();
      // draft sets the command type only; the action kind and the arguments have to be added for a
      // program.
      CommandDto dto = draft(item->title, item->title, item->program, CommandType::program);
      dto.command.kind = quorvel_core::ActionKind::program;
      dto.command.args = item->args;
      return dto.to_json();
    }
    if (k.starts_with("path:")) {
      // The prefix “path:” is five characters long. “path:/a/Docs/” gives the name “Docs”, while
      // “path:/” gives an empty one and falls back to “/”.
      std::string name = json_out::sanitize_utf8(last_component(std::string_view(k).substr(5)));
      if (name.empty()) name = k.substr(5);
      return draft(name, name, k.substr(5), CommandType::path).to_json();
    }
    return std::unexpected(invalid(std::string(texts::kDraftKinds)));
  }
  if (*query) {
    // Typed text becomes the alias with only its outer white space removed; unlike in draft it is
    // neither shortened nor lower-cased. Title and target stay blank.
    auto command = quorvel_core::Command::create(quorvel_core::trim_white_space(**query), "", "");
    return CommandDto{std::move(command), std::nullopt, CommandType::path}.to_json();
  }
  return std::unexpected(invalid(std::string(texts::kDraftNeedsInput)));
}

}  // namespace quorvel_mac_core::api
