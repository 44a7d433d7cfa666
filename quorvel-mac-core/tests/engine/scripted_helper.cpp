// A stand-in for quorvel-sync that answers each operation as <data-dir>/script.json says:
//   {"<op>": {"result": <json>} or {"error": {"code", "message"}}, "delay_ms": n, "remove_session": bool,
//            "hold_until": <path>}
// With "hold_until" the helper makes <data-dir>/holding once it has the request and answers only when <path>
// exists, so a test knows the request is in flight for as long as it needs. An operation the script does not name
// fails with "protocol".

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

using nlohmann::json;

int main(int argc, char** argv) {
  std::filesystem::path data_dir;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--data-dir") data_dir = argv[i + 1];
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    const json request = json::parse(line, nullptr, false);
    if (!request.is_object()) continue;
    const json id = request.value("id", json(0));
    const std::string op = request.value("op", "");
    if (op == "hello") {
      std::cout << json{{"id", id}, {"ok", true}, {"result", {{"protocol", 1}, {"version", "scripted"}}}}.dump() << '\n'
                << std::flush;
      continue;
    }
    std::ifstream in(data_dir / "script.json");
    const json script = json::parse(in, nullptr, false);
    json response{{"id", id}, {"ok", false}, {"error", {{"code", "protocol"}, {"message", "unscripted " + op}}}};
    if (script.is_object() && script.contains(op)) {
      const json& step = script[op];
      std::this_thread::sleep_for(std::chrono::milliseconds(step.value("delay_ms", 0)));
      if (step.contains("hold_until") && step["hold_until"].is_string()) {
        std::ofstream(data_dir / "holding").flush();
        const std::filesystem::path release = step["hold_until"].get<std::string>();
        while (!std::filesystem::exists(release)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (step.value("remove_session", false)) std::filesystem::remove(data_dir / "sync" / "session.bin");
      if (step.contains("error")) {
        response["error"] = step["error"];
      } else {
        response = {{"id", id}, {"ok", true}, {"result", step.value("result", json::object())}};
      }
    }
    std::cout << response.dump() << '\n' << std::flush;
  }
  return 0;
}
