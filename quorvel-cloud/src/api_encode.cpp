/*
 * Turns request structures into JSON bodies, one encode() overload for each request type. Each
 * overload drives its own JsonWriter through the same sequence, opening an object, writing a key
 * before each value and closing what was opened, and then takes the finished text out. Binary
 * fields go out as base64, matching how the answers are decoded. No state is shared between calls,
 * but the member names are part of the protocol and cannot be renamed on this side alone.
 */
#include "json_writer.hpp"
#include "quorvel_cloud/api.hpp"

namespace quorvel_cloud::api {

using detail::JsonWriter;

namespace {
// Writes a complete object as a value, so the caller must have written the key just before. The
// names equal those the Kdf reader in api_decode.cpp expects.
void write_kdf(JsonWriter& w, const Kdf& kdf) {
  w.begin_object();
  w.key("alg");
  w.string(kdf.alg);
  w.key("memoryKiB");
  w.number(kdf.memory_kib);
  w.key("iterations");
  w.number(kdf.iterations);
  w.key("parallelism");
  w.number(kdf.parallelism);
  w.key("salt");
  w.base64(kdf.salt);
  w.end_object();
}

// Room for braces, quotes, names and separators around the strings. The longest fixed part using
// it, {"email":"","password":""}, takes 26 characters; enlarge it if a request gains many members.
constexpr std::size_t member_overhead = 64;
}  // namespace

std::string encode(const EmailStartRequest& request) {
  JsonWriter w(member_overhead + JsonWriter::string_bound(request.email));
  w.begin_object();
  w.key("email");
  w.string(request.email);
  w.end_object();
  return w.take();
}

std::string encode(const EmailVerifyRequest& request) {
  JsonWriter w(member_overhead + JsonWriter::string_bound(request.email) + JsonWriter::string_bound(request.code));
  w.begin_object();
  w.key("email");
  w.string(request.email);
  w.key("code");
  w.string(request.code);
  w.end_object();
  return w.take();
}

std::string encode(const PasswordLoginRequest& request) {
  JsonWriter w(member_overhead + JsonWriter::string_bound(request.email) + JsonWriter::string_bound(request.password));
  w.begin_object();
  w.key("email");
  w.string(request.email);
  w.key("password");
  w.string(request.password);
  w.end_object();
  return w.take();
}

std::string encode(const DeleteMeRequest& request) {
  JsonWriter w(member_overhead + JsonWriter::string_bound(request.confirm_email));
  w.begin_object();
  w.key("confirmEmail");
  w.string(request.confirm_email);
  w.end_object();
  return w.take();
}

std::string encode(const PutKeysRequest& request) {
  JsonWriter w;
  w.begin_object();
  w.key("expectedVersion");
  w.number(request.expected_version);
  w.key("kdf");
  write_kdf(w, request.kdf);
  w.key("passwordWrapped");
  w.base64(request.password_wrapped);
  w.key("recoveryWrapped");
  w.base64(request.recovery_wrapped);
  w.end_object();
  return w.take();
}

std::string encode(const RegisterDeviceRequest& request) {
  JsonWriter w;
  w.begin_object();
  w.key("platform");
  w.string(request.platform);
  w.key("nameCiphertext");
  w.base64(request.name_ciphertext);
  w.key("installIdHash");
  w.string(request.install_id_hash);
  w.end_object();
  return w.take();
}

std::string encode(const AttachDeviceRequest& request) {
  JsonWriter w;
  w.begin_object();
  w.key("installIdHash");
  w.string(request.install_id_hash);
  // The member is left out when no takeover is wanted; false is never written.
  if (request.takeover) {
    w.key("takeover");
    w.boolean(true);
  }
  w.end_object();
  return w.take();
}

std::string encode(const RenameDeviceRequest& request) {
  JsonWriter w;
  w.begin_object();
  w.key("nameCiphertext");
  w.base64(request.name_ciphertext);
  w.end_object();
  return w.take();
}

// With no changes the body still holds an empty "changes" array. Changes keep the order of the
// vector.
std::string encode(const PushRequest& request) {
  JsonWriter w;
  w.begin_object();
  w.key("changes");
  w.begin_array();
  for (const auto& change : request.changes) {
    w.begin_object();
    w.key("recordId");
    w.string(change.record_id);
    w.key("baseRev");
    w.number(change.base_rev);
    w.key("ciphertext");
    // The key is already written, so a value must follow on both branches. A change without bytes
    // gives, for example, "baseRev":3,"ciphertext":null,"deleted":true.
    if (change.ciphertext) {
      w.base64(*change.ciphertext);
    } else {
      w.null();
    }
    w.key("deleted");
    w.boolean(change.deleted);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return w.take();
}

}  // namespace quorvel_cloud::api
