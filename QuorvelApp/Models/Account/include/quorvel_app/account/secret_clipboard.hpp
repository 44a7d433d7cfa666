#pragma once
// The system clipboard as far as the recovery key needs it: put one plain-text item marked as a secret (so
// clipboard managers keep no history of it), tell whether the clipboard still holds exactly a given text, clear it.

#include <string>

namespace quorvel_app::account {

class SecretClipboard {
 public:
  virtual ~SecretClipboard() = default;
  // Clears the clipboard, then puts `text` as its only plain-text item, marked secret.
  virtual void putSecret(const std::string& text) = 0;
  virtual bool holdsExactly(const std::string& text) const = 0;
  virtual void clear() = 0;
};

}  // namespace quorvel_app::account
