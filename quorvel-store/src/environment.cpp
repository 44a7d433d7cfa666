/*
 * Recognizes failures that come from the machine, such as a full disk or an I/O error, by the text
 * of their message, since the store passes failures on as strings. sql_failure_text puts in the
 * disk_full text that is_environment_failure later searches for, so both must use the same
 * constant.
 */
#include "quorvel_store/environment.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "internal.hpp"
#include "quorvel_store/texts.hpp"

namespace quorvel_store {
namespace {

// The fixed part of a sentence with one "{}", before the detail.
std::string_view lead_of(std::string_view sentence) { return sentence.substr(0, sentence.find("{}")); }

}  // namespace

std::string sql_failure_text(const SqlError& error) {
  // The low byte is SQLite's primary code, so extended codes are matched too.
  if ((error.code & 0xFF) == SQLITE_FULL) return std::string(texts::disk_full);
  return error.message;
}

bool is_environment_failure(std::string_view message) {
  // Copied into strings because strerror may reuse its buffer on the next call.
  const std::string markers[] = {
      std::string(texts::disk_full),
      sqlite3_errstr(SQLITE_FULL),
      sqlite3_errstr(SQLITE_IOERR),
      std::strerror(ENOSPC),
      std::strerror(EDQUOT),
      std::strerror(EIO),
      std::string(lead_of(texts::preflight_dir_failed)),
      std::string(lead_of(texts::preflight_copy_db_failed)),
      std::string(lead_of(texts::preflight_copy_sidecar_failed)),
  };
  // A search anywhere in the message, because callers wrap the detail in longer sentences.
  for (const std::string& marker : markers) {
    if (message.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace quorvel_store
