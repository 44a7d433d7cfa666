#include "quorvel_core/strict_json.hpp"

#include <utility>
#include <vector>

namespace quorvel_core {
namespace {

using json = nlohmann::json;

// Builds the value tree itself so that it can refuse what nlohmann's own parser would accept (repeated keys,
// excessive depth).
class StrictBuilder final : public nlohmann::json_sax<json> {
 public:
  explicit StrictBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() override { return put(json(nullptr)); }
  bool boolean(bool value) override { return put(json(value)); }
  bool number_integer(number_integer_t value) override { return put(json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return put(json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return put(json(value)); }
  // Texts are copied, never taken over: the reader's own buffer keeps its size from token to token, so a text that
  // must not linger (a password) is not spread over buffers that were outgrown and freed.
  bool string(string_t& value) override { return put(json(value)); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    json& object = *stack_.back();
    if (!repeats_allowed_.back() && object.contains(name)) return fail("duplicate key \"" + name + "\"");
    pending_key_ = name;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    if (error_.empty()) error_ = "at byte " + std::to_string(position) + ": " + ex.what();
    return false;
  }

  json take_root() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  json* place(json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    json& slot = parent[pending_key_];
    slot = std::move(value);
    return &slot;
  }

  bool put(json value) {
    place(std::move(value));
    return true;
  }

  bool open(json container) {
    if (stack_.size() >= max_depth_) return fail("nesting deeper than " + std::to_string(max_depth_));
    // A command's environment keeps the last value of a name given twice; everywhere else a repeat is refused.
    const bool environment =
        container.is_object() && !stack_.empty() && stack_.back()->is_object() && pending_key_ == "env";
    stack_.push_back(place(std::move(container)));
    repeats_allowed_.push_back(environment);
    return true;
  }

  bool close() {
    stack_.pop_back();
    repeats_allowed_.pop_back();
    return true;
  }

  std::size_t max_depth_;
  json root_;
  std::vector<json*> stack_;
  std::vector<bool> repeats_allowed_;  // per open container
  std::string pending_key_;
  std::string error_;
};

}  // namespace

std::expected<json, std::string> parse_json_strict(std::string_view text, std::size_t max_depth) {
  StrictBuilder builder(max_depth);
  bool ok = false;
  try {
    ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
  } catch (const std::exception& ex) {
    return std::unexpected(std::string(ex.what()));
  }
  if (!ok) return std::unexpected(builder.error().empty() ? std::string("unreadable JSON") : builder.error());
  return builder.take_root();
}

std::string dump_json(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace quorvel_core
