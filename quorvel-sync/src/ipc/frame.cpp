#include "quorvel_sync/ipc/frame.hpp"

#include <string.h>

#include "ipc/field_reader.hpp"
#include "quorvel_core/strict_json.hpp"
#include "quorvel_sync/ipc/texts.hpp"

namespace quorvel_sync::ipc {

using json = nlohmann::json;

ErrorBody ErrorBody::make(std::string code, std::string message) {
  return ErrorBody{std::move(code), std::move(message), std::nullopt};
}

ErrorBody ErrorBody::protocol() { return make("protocol", std::string(texts::communication_failed)); }

json ErrorBody::write() const {
  json out = json::object();
  out["code"] = code;
  out["message"] = message;
  if (details) out["details"] = *details;
  return out;
}

std::optional<ErrorBody> ErrorBody::read(const json& value) {
  detail::FieldReader reader(value);
  ErrorBody body;
  body.code = reader.text("code");
  body.message = reader.text("message");
  body.details = reader.any("details");
  if (!reader.done()) return std::nullopt;
  return body;
}

Response Response::success(std::uint64_t id, json result) {
  return Response{id, true, std::move(result), std::nullopt};
}

Response Response::failure(std::uint64_t id, ErrorBody error) {
  return Response{id, false, std::nullopt, std::move(error)};
}

std::expected<json, ErrorBody> Response::into_result() const {
  if (ok) {
    if (result && !result->is_null()) return *result;
    return std::unexpected(ErrorBody::protocol());
  }
  if (error) return std::unexpected(*error);
  return std::unexpected(ErrorBody::protocol());
}

namespace {

// Frame types are written in declared key order, which a generic JSON object would not keep.
void append_error_body(std::string& out, const ErrorBody& error) {
  out += "{\"code\":";
  out += quorvel_core::dump_json(error.code);
  out += ",\"message\":";
  out += quorvel_core::dump_json(error.message);
  if (error.details && !error.details->is_null()) {
    out += ",\"details\":";
    out += quorvel_core::dump_json(*error.details);
  }
  out += '}';
}

// Counts what the serializer would write.
class CountingOutput final : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  void write_character(char) override { ++count; }
  void write_characters(const char*, std::size_t length) override { count += length; }
  std::size_t count = 0;
};

// The length of quorvel_core::dump_json(value), without making that text.
std::size_t dumped_size(const json& value) {
  auto counter = std::make_shared<CountingOutput>();
  nlohmann::detail::serializer<json> serializer(counter, ' ', json::error_handler_t::replace);
  serializer.dump(value, false, false, 0);
  return counter->count;
}

// Appends quorvel_core::dump_json(value) to `out`, which must have room for it.
void dump_into(std::string& out, const json& value) {
  nlohmann::detail::serializer<json> serializer(nlohmann::detail::output_adapter<char>(out), ' ',
                                                json::error_handler_t::replace);
  serializer.dump(value, false, false, 0);
}

std::string start_line() {
  std::string out;
  out.reserve(128);
  return out;
}

// Strips the line end and parses the rest as exactly one JSON value, or gives the protocol text.
std::expected<json, std::string> parse_line(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > max_line_bytes) return std::unexpected(std::string(texts::line_too_long));
  // The JSON reader would skip a byte-order mark, but only white space may stand around the value.
  if (line.starts_with("\xEF\xBB\xBF")) return std::unexpected(std::string(texts::line_malformed));
  auto parsed = quorvel_core::parse_json_strict(line, max_json_depth);
  if (!parsed) return std::unexpected(std::string(texts::line_malformed));
  return std::move(*parsed);
}

// Request lines carry passwords, sign-in codes and recovery keys. The JSON reader's buffers grow with the longest
// token seen so far and are freed unwiped, so the line is read framed by two strings longer than any of its
// tokens: the first grows the buffers once, before any token of the line, and the second overwrites what the
// line's tokens left in them. The framing text itself is wiped. Long lines (record uploads) carry no such secrets
// and are read as they are.
constexpr std::size_t framed_line_limit = 65536;

void wipe_texts(json& value) {
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    ::explicit_bzero(text.data(), text.size());
  } else if (value.is_structured()) {
    for (auto& element : value) wipe_texts(element);
  }
}

std::expected<json, std::string> parse_request_line(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > framed_line_limit || line.starts_with("\xEF\xBB\xBF")) return parse_line(line);
  const std::string pad(line.size() + 1, ' ');
  std::string framed;
  framed.reserve(2 * (pad.size() + 3) + line.size() + 2);
  framed.append("[\"").append(pad).append("\",").append(line).append(",\"").append(pad).append("\"]");
  auto parsed = quorvel_core::parse_json_strict(framed, max_json_depth + 1);
  ::explicit_bzero(framed.data(), framed.size());
  // Exactly one value between the two frames: "1,2" as a line would make four.
  if (!parsed || !parsed->is_array() || parsed->size() != 3) return std::unexpected(std::string(texts::line_malformed));
  return std::move((*parsed)[1]);
}

// An ErrorBody inside a frame: absent when missing or null, unreadable when of another shape.
bool read_optional_error(detail::FieldReader& reader, std::optional<ErrorBody>& out) {
  auto value = reader.any("error");
  if (!value) return true;
  out = ErrorBody::read(*value);
  return out.has_value();
}

}  // namespace

std::string encode_line(const Request& request) {
  std::string out = start_line();
  out += "{\"id\":";
  out += std::to_string(request.id);
  out += ",\"op\":";
  out += quorvel_core::dump_json(request.op);
  out += ",\"args\":";
  out += quorvel_core::dump_json(request.args);
  out += "}\n";
  return out;
}

std::string encode_line(const Response& response) {
  // A result may hold a new recovery key: the line is sized before it is written, so that no growing buffer
  // leaves copies of it behind in freed memory.
  std::string head = "{\"id\":" + std::to_string(response.id) + (response.ok ? ",\"ok\":true" : ",\"ok\":false");
  std::string error_text;
  if (response.error) {
    error_text = ",\"error\":";
    append_error_body(error_text, *response.error);
  }
  constexpr std::string_view result_key = ",\"result\":";
  std::size_t size = head.size() + error_text.size() + 2;
  if (response.result) size += result_key.size() + dumped_size(*response.result);
  std::string out;
  out.reserve(size);
  out += head;
  if (response.result) {
    out += result_key;
    dump_into(out, *response.result);
  }
  out += error_text;
  out += "}\n";
  return out;
}

std::expected<Request, std::string> decode_request_line(std::string_view line) {
  auto value = parse_request_line(line);
  if (!value) return std::unexpected(std::move(value.error()));
  detail::FieldReader reader(*value);
  Request request;
  request.id = reader.u64("id");
  request.op = reader.text("op");
  // `args` is any value but must be there; an explicit null is a present value here.
  const bool has_args = value->is_array() ? value->size() >= 3 : value->contains("args");
  auto args = reader.any("args");
  // The reader hands out copies; the parsed line goes with its texts zeroed.
  wipe_texts(*value);
  if (!reader.done() || !has_args) return std::unexpected(std::string(texts::line_malformed));
  request.args = args ? std::move(*args) : json(nullptr);
  return request;
}

std::expected<Response, std::string> decode_response_line(std::string_view line) {
  auto value = parse_line(line);
  if (!value) return std::unexpected(std::move(value.error()));
  detail::FieldReader reader(*value);
  Response response;
  response.id = reader.u64("id");
  response.ok = reader.boolean("ok");
  response.result = reader.any("result");
  const bool error_readable = read_optional_error(reader, response.error);
  if (!error_readable || !reader.done()) return std::unexpected(std::string(texts::line_malformed));
  return response;
}

}  // namespace quorvel_sync::ipc
