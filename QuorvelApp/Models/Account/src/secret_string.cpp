#include "quorvel_app/account/secret_string.hpp"

#include <string.h>

namespace quorvel_app::account {

void wipe(std::string& text) {
  // The whole capacity, so bytes left behind by shorter values go too; explicit_bzero is never optimised away.
  explicit_bzero(text.data(), text.capacity());
  text.clear();
}

void wipe(nlohmann::json& value) {
  if (value.is_string()) {
    wipe(value.get_ref<std::string&>());
  } else if (value.is_structured()) {
    for (auto& element : value) wipe(element);
  }
}

SecretString& SecretString::operator=(const SecretString& other) {
  if (this != &other) {
    wipe(text_);
    text_ = other.text_;
  }
  return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
  if (this != &other) {
    wipe(text_);
    text_ = other.text_;  // a copy, then the source is zeroed: a move could leave its bytes in a short buffer
    wipe(other.text_);
  }
  return *this;
}

}  // namespace quorvel_app::account
