#pragma once
// Self-signed certificates for loopback HTTPS servers, made with OpenSSL at test time.

#include <filesystem>
#include <string>

namespace quorvel_mac_sync::testing {

// Writes a new P-256 key and a self-signed certificate for `subject_alt_name` ("IP:127.0.0.1",
// "DNS:other.example") as PEM files; the certificate is its own authority.
void write_self_signed(const std::filesystem::path& cert, const std::filesystem::path& key,
                       const std::string& subject_alt_name);

}  // namespace quorvel_mac_sync::testing
