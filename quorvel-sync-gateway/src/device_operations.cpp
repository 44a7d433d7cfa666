// Devices and their spaces. Device names are sealed with the account's metadata key before they leave, and the
// installation is known to the service only by the hash of its install id.

#include <algorithm>

#include "op_support.hpp"
#include "operations.hpp"
#include "quorvel_sync/ipc/messages.hpp"
#include "quorvel_sync_gateway/texts.hpp"

namespace quorvel_sync_gateway::operations {

namespace api = quorvel_cloud::api;
namespace crypto = quorvel_cloud::crypto;
namespace ipc = quorvel_sync::ipc;
using quorvel_cloud::CloudClient;
using quorvel_cloud::segment;

namespace {

// The space of a device: the first of the service's list that names it.
const api::Space* space_of(const api::SpaceList& spaces, std::string_view device_id) {
  // A space without a device id is skipped. The pointer returned points into the caller's list, so
  // that list must outlive it.
  const auto found = std::ranges::find_if(
      spaces.spaces, [&](const api::Space& space) { return space.device_id && *space.device_id == device_id; });
  return found == spaces.spaces.end() ? nullptr : &*found;
}

OpResult<api::SpaceList> list_spaces(State& state) {
  return state.authed([](CloudClient& client) { return client.list_spaces(); });
}

}  // namespace

// Seals the name locally, registers the device, then records its id in the session. The key is
// fetched first, so a locked account fails before anything is sent.
Result device_register(State& state, const Args& args) {
  auto decoded = decode_args<ipc::DeviceRegisterArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  auto master_key = state.master_key();
  if (!master_key) return std::unexpected(std::move(master_key.error()));
  // Dereferencing the session without a check relies on a master key being held only together with
  // a session.
  const std::string account_id = state.session()->account_id;
  auto sealed_name = crypto::encrypt_device_name(*master_key, account_id, decoded->name);
  if (!sealed_name) return std::unexpected(local(sealed_name.error()));
  const std::string body = api::encode(api::RegisterDeviceRequest{
      state.platform().platform_name, std::move(*sealed_name), crypto::install_id_hash(decoded->install_id)});
  auto registered = state.authed(
      [&](CloudClient& client) { return call_json<api::RegisterDeviceResponse>(client, "POST", "/v1/devices", body); });
  if (!registered) return std::unexpected(std::move(registered.error()));
  const std::string device_id = registered->device.id;
  // The id kept here is what device_remove later compares with to recognise this installation's
  // own device.
  auto saved = state.update_session([&](Session& session) { session.device_id = device_id; });
  if (!saved) return std::unexpected(std::move(saved.error()));
  return ipc::DeviceRegisterResult{device_id, registered->space.id}.write();
}

// Binds this installation to a device the account already has, identified by the path and the
// hashed install id. No name is sealed, so the master key is required but not used.
Result device_attach(State& state, const Args& args) {
  auto decoded = decode_args<ipc::DeviceAttachArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  // Only proof that the account is unlocked; the copy is wiped at once.
  if (auto master_key = state.master_key(); !master_key) return std::unexpected(std::move(master_key.error()));
  const std::string body =
      api::encode(api::AttachDeviceRequest{crypto::install_id_hash(decoded->install_id), decoded->takeover});
  auto attached = state.authed([&](CloudClient& client) {
    return call_json<api::Device>(client, "POST", "/v1/devices/" + segment(decoded->device_id) + "/attach", body);
  });
  if (!attached) return std::unexpected(std::move(attached.error()));
  const std::string device_id = attached->id;
  auto saved = state.update_session([&](Session& session) { session.device_id = device_id; });
  if (!saved) return std::unexpected(std::move(saved.error()));
  // The attach answer is decoded as a device alone, without its space, so the space id takes a
  // second call. The session already names the device by then, and a failure from here on leaves
  // that in place.
  auto spaces = list_spaces(state);
  if (!spaces) return std::unexpected(std::move(spaces.error()));
  const api::Space* space = space_of(*spaces, device_id);
  if (space == nullptr) return std::unexpected(local(texts::device_space_missing));
  return ipc::DeviceRegisterResult{device_id, space->id}.write();
}

// Joins two service lists, devices and spaces, by device id. Both calls must succeed, but a name
// that cannot be opened or a device without a space does not fail the listing.
Result device_list(State& state, const Args&) {
  auto master_key = state.master_key();
  if (!master_key) return std::unexpected(std::move(master_key.error()));
  // Must be the same account id the names were sealed with in device_register and device_rename,
  // since decryption takes it along with the key.
  const std::string account_id = state.session()->account_id;
  auto devices =
      state.authed([](CloudClient& client) { return call_json<api::DeviceList>(client, "GET", "/v1/devices"); });
  if (!devices) return std::unexpected(std::move(devices.error()));
  auto spaces = list_spaces(state);
  if (!spaces) return std::unexpected(std::move(spaces.error()));

  ipc::DeviceListResult result;
  result.devices.reserve(devices->devices.size());
  for (const api::Device& device : devices->devices) {
    // A failed decryption costs only this entry its name: the placeholder text takes its place and
    // the other fields are still answered.
    auto name = crypto::decrypt_device_name(*master_key, account_id, device.name_ciphertext);
    // No space is an ordinary case here, unlike in device_attach: the entry gets no space id and a
    // record count of 0.
    const api::Space* space = space_of(*spaces, device.id);
    // The initialisers are positional, so their order must follow the fields of DeviceInfo.
    result.devices.push_back(ipc::DeviceInfo{
        device.id,
        name ? std::move(*name) : std::string(texts::unreadable_device_name),
        device.platform,
        device.created_at,
        device.last_sync_at,
        device.removed_at,
        device.current,
        space ? std::optional<std::string>(space->id) : std::nullopt,
        space ? space->record_count : 0,
    });
  }
  return result.write();
}

// Seals the new name with the same key and account id as device_register, so device_list opens
// both alike. The device in the answer is decoded but not passed on.
Result device_rename(State& state, const Args& args) {
  auto decoded = decode_args<ipc::DeviceRenameArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  auto master_key = state.master_key();
  if (!master_key) return std::unexpected(std::move(master_key.error()));
  auto sealed_name = crypto::encrypt_device_name(*master_key, state.session()->account_id, decoded->name);
  if (!sealed_name) return std::unexpected(local(sealed_name.error()));
  const std::string body = api::encode(api::RenameDeviceRequest{std::move(*sealed_name)});
  auto renamed = state.authed([&](CloudClient& client) {
    return call_json<api::Device>(client, "PATCH", "/v1/devices/" + segment(decoded->device_id), body);
  });
  if (!renamed) return std::unexpected(std::move(renamed.error()));
  return ipc::empty_result();
}

// Needs a session but not the master key, so a device can be removed while the account is locked.
Result device_remove(State& state, const Args& args) {
  auto decoded = decode_args<ipc::DeviceRemoveArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  // authed makes this check too, but the comparison below dereferences the session before authed
  // runs.
  if (!state.session()) return std::unexpected(State::not_logged_in());
  // A session without a device id compares unequal to every id, so an installation that never
  // registered or attached keeps its session. With "d1" in the session, removing "d1" gives true
  // and removing "d2" false.
  const bool own_device = state.session()->device_id == decoded->device_id;
  auto removed = state.authed([&](CloudClient& client) {
    return client.no_content("DELETE", "/v1/devices/" + segment(decoded->device_id), std::nullopt);
  });
  // Returning here on failure means a refused removal does not reach the drop below; authed itself
  // drops the session only on an "unauthorized" answer.
  if (!removed) return std::unexpected(std::move(removed.error()));
  // This installation is no longer a device of the account; its session went with it.
  if (own_device) state.drop_session();
  return ipc::empty_result();
}

// Like device_remove, this works while the account is locked, as nothing is sealed or opened. The
// session is not changed, so a device id recorded there stays even when the space belonged to that
// device.
Result space_delete(State& state, const Args& args) {
  auto decoded = decode_args<ipc::SpaceDeleteArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  auto deleted = state.authed([&](CloudClient& client) {
    return client.no_content("DELETE", "/v1/spaces/" + segment(decoded->space_id), std::nullopt);
  });
  if (!deleted) return std::unexpected(std::move(deleted.error()));
  return ipc::empty_result();
}

}  // namespace quorvel_sync_gateway::operations
