#pragma once
// Streaming SHA-256 and the manifest's checksum comparison.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace update {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void update(std::span<const std::uint8_t> bytes);
    // 64 lower-case hexadecimal digits; the digest cannot be fed afterwards.
    std::string finish_hex();

private:
    struct Context;
    std::unique_ptr<Context> ctx_;
};

// Letter case is ignored; nothing is trimmed, so a blank or a prefix never matches.
bool checksum_matches(std::string_view digest_hex, std::string_view manifest_checksum);

} // namespace update
