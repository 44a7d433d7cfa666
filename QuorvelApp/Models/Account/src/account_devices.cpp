// The devices page: list, sort, rename, remove, delete a removed device's cloud data.
#include "quorvel_app/account/account_model.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::account {

// Switches the page before the list has arrived, so until the reply comes the page shows whatever
// devices already holds.
void AccountModel::openDevices() {
  resetSecurity();
  renameId.set(std::nullopt);
  renameText.set("");
  page.set(AccountPage::devices);
  loadDevices();
}

void AccountModel::loadDevices() {
  // Read here and captured by value, so the job does not touch observed state, which belongs to
  // the main thread.
  const bool oldest = oldestFirst();
  renameId.set(std::nullopt);
  renameText.set("");
  run<DeviceList>([oldest](const Engine& e) { return calls::accountDevicesList<DeviceList>(e, oldest); },
                  [this] { devicesLoading.set(true); }, [this] { devicesLoading.set(false); },
                  [this](DeviceList list) {
                    // The list goes in before the flag. Each set notifies at once, so the other
                    // order would let an observer see devicesLoaded true with no list.
                    devices.set(std::move(list));
                    devicesLoaded.set(true);
                  });
}

void AccountModel::toggleSort() {
  // Must change before the load, which reads the flag and passes it to the engine; the rows are
  // not sorted here.
  oldestFirst.set(!oldestFirst());
  loadDevices();
}

void AccountModel::startRename(const DeviceRow& row) {
  info.set(std::nullopt);
  renameId.set(row.deviceId);
  renameText.set(row.name);
}

void AccountModel::cancelRename() {
  renameId.set(std::nullopt);
  renameText.set("");
}

void AccountModel::saveRename() {
  // Without an open rename there is no id to send.
  if (!renameId()) return;
  const auto id = *renameId();
  // The id and name are copied so that later edits cannot alter a request under way. The name is
  // sent as typed, without trimming.
  const auto name = renameText();
  run<Ok>([id, name](const Engine& e) { return okOnly(calls::accountDevicesRename(e, id, name)); }, nullptr, nullptr,
          [this](Ok) {
            // The editor closes in the reply handler, so a failed rename leaves it open with the
            // typed name.
            renameId.set(std::nullopt);
            renameText.set("");
            showToast(texts::renameSavedToast);
            loadDevices();
          });
}

void AccountModel::confirmRemoveDevice(const DeviceRow& row) {
  renameId.set(std::nullopt);
  renameText.set("");
  // The model holds this confirmation and the confirmation holds the callback. A shared pointer in
  // the callback would close that circle and keep the model alive.
  std::weak_ptr<AccountModel> weak = weak_from_this();
  confirm.set(AccountConfirm{row.removeTitle, row.removeMessage, std::string(texts::remove), true, [weak, row] {
                               auto model = weak.lock();
                               if (!model) return;
                               // The reply handler works through a raw pointer, so it relies on
                               // run not calling it once the model is gone.
                               model->run<AccountState>(
                                   [id = row.deviceId](const Engine& e) {
                                     return calls::accountDevicesRemove<AccountState>(e, id);
                                   },
                                   nullptr, nullptr,
                                   [raw = model.get(), row](AccountState s) {
                                     if (row.current) {
                                       // Both resets come before apply. For an unlock state apply
                                       // may start an overview load, and a later resetCloudData
                                       // would raise the generation number and make that reply be
                                       // dropped.
                                       raw->resetSecrets();
                                       raw->resetCloudData();
                                       raw->apply(s);
                                       // Leave the devices page even for an overview state: this Mac is no longer a
                                       // device.
                                       raw->page.set(accountPageFromRaw(s.page).value_or(AccountPage::login));
                                       return;
                                     }
                                     // The row was captured by value, so its name is still there
                                     // even if the list has been replaced meanwhile.
                                     raw->showToast("已移除「" + row.name + "」");
                                     raw->loadDevices();
                                   });
                             }});
}

void AccountModel::confirmDeleteDeviceData(const DeviceRow& row) {
  if (!row.spaceId) return;
  renameId.set(std::nullopt);
  renameText.set("");
  std::weak_ptr<AccountModel> weak = weak_from_this();
  // The question names the device and its count: 12 records read "云端保存的 12 条命令…", so the user sees
  // the size of the loss before agreeing.
  confirm.set(AccountConfirm{"删除「" + row.name + "」的云端数据？",
                             "云端保存的 " + std::to_string(row.recordCount) +
                                 " 条命令和全部历史版本会被永久删除，无法恢复。其他设备和本机的命令不受影响。",
                             std::string(texts::deletePermanently), true, [weak, row] {
                               auto model = weak.lock();
                               if (!model) return;
                               model->run<Ok>(
                                   [space = *row.spaceId](const Engine& e) {
                                     // Takes the space id, not the device id; the check at the top
                                     // of the method guarantees that there is one.
                                     return okOnly(calls::accountDevicesDeleteData(e, space));
                                   },
                                   nullptr, nullptr,
                                   [raw = model.get(), row](Ok) {
                                     raw->showToast("已删除「" + row.name + "」的云端数据");
                                     raw->loadDevices();
                                   });
                             }});
}

}  // namespace quorvel_app::account
