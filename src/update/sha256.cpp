/*
 * Hashes data piece by piece with OpenSSL's EVP interface and compares the result with a checksum
 * text. One object serves one digest: feed it with update as often as needed, then call finish_hex
 * once.
 */
#include "update/sha256.h"

#include <stdexcept>

#include <openssl/evp.h>

namespace update {

// Defined here so that the header needs no OpenSSL include.
struct Sha256::Context {
    EVP_MD_CTX *md = nullptr;
};

Sha256::Sha256()
    : ctx_(std::make_unique<Context>())
{
    ctx_->md = EVP_MD_CTX_new();
    // Throwing here means update and finish_hex can count on an initialised context.
    if (!ctx_->md || EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(ctx_->md);
}

void Sha256::update(std::span<const std::uint8_t> bytes)
{
    if (!bytes.empty())
        EVP_DigestUpdate(ctx_->md, bytes.data(), bytes.size());
}

std::string Sha256::finish_hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx_->md, digest, &len);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        // High half first, so the byte 0xAF becomes "af".
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 0x0F];
    }
    return out;
}

bool checksum_matches(std::string_view digest_hex, std::string_view manifest_checksum)
{
    if (digest_hex.size() != manifest_checksum.size())
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < digest_hex.size(); ++i)
        if (lower(digest_hex[i]) != lower(manifest_checksum[i]))
            return false;
    return true;
}

} // namespace update
