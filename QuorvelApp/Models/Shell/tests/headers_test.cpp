// Every public header compiles on its own terms and together.
#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/call_records.hpp"
#include "quorvel_app/shell/clock.hpp"
#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/engine_error.hpp"
#include "quorvel_app/shell/engine_event.hpp"
#include "quorvel_app/shell/engine_functions.hpp"
#include "quorvel_app/shell/engine_info.hpp"
#include "quorvel_app/shell/hotkey_center.hpp"
#include "quorvel_app/shell/hotkey_recorder_model.hpp"
#include "quorvel_app/shell/item.hpp"
#include "quorvel_app/shell/json_rules.hpp"
#include "quorvel_app/shell/key_names.hpp"
#include "quorvel_app/shell/launch_options.hpp"
#include "quorvel_app/shell/launcher_port.hpp"
#include "quorvel_app/shell/login_item.hpp"
#include "quorvel_app/shell/main_menu.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/menu_bar_model.hpp"
#include "quorvel_app/shell/notifications.hpp"
#include "quorvel_app/shell/perf_log.hpp"
#include "quorvel_app/shell/settings.hpp"
#include "quorvel_app/shell/sync_status.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/fake_hotkey_backend.hpp"
#include "quorvel_app/shell/testing/fake_launcher_port.hpp"
#include "quorvel_app/shell/testing/fake_login_item.hpp"
#include "quorvel_app/shell/testing/fake_window_factory.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"
#include "quorvel_app/shell/testing/recording_log_sink.hpp"
#include "quorvel_app/shell/texts.hpp"
#include "quorvel_app/shell/toast_model.hpp"
#include "quorvel_app/shell/typed_calls.hpp"
#include "quorvel_app/shell/url_route.hpp"
#include "quorvel_app/shell/window_router.hpp"
#include "quorvel_app/shell/work_queue.hpp"

#include <gtest/gtest.h>

namespace {

// The least a record type needs to stand in for the template argument below: a static fromJson
// that returns the type. It takes any JSON and reads nothing from it.
struct DummyRecord {
  static DummyRecord fromJson(const nlohmann::json&) { return {}; }
};

// A template's body is fully checked only when it is instantiated, so including the header isn't
// enough to show that accountState works with a caller's own record type. This test makes one
// instantiation without needing an engine.
TEST(ShellHeaders, AccountTemplatesInstantiate) {
  using Call = quorvel_app::EngineResult<DummyRecord> (*)(const quorvel_app::Engine&);
  // Taking the address forces the instantiation, and the conversion to Call pins the signature: a
  // const Engine reference in, an EngineResult of the record out. A change to either stops the
  // build here.
  Call call = &quorvel_app::calls::accountState<DummyRecord>;
  // The pointer is never called; the check mainly gives it a use, since the real test is that this
  // compiles and links.
  EXPECT_NE(call, nullptr);
}

}  // namespace
