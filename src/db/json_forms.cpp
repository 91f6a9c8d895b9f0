/*
 * Turns JSON text into settings and update manifests, and settings back into JSON. Reading goes in
 * two steps: the text is parsed whole into a tree, then each record's members are picked out by
 * name or position and converted with type and range checks. The helpers throw at the first
 * problem, and the two public readers catch it and hand its message back as the error, so a caller
 * gets either a complete record or a reason. Writing builds the string directly, without the
 * parser library.
 */
#include "db/json_forms.h"

#include <array>
#include <set>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace db {
namespace {

using Json = nlohmann::json;

// Carries a message from any depth of the helpers to the catch in the public readers, where its
// text becomes the returned error.
struct FormError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A member that can never come from the input (it is not UTF-8): marks an object
// that repeated one of its keys. Only records look at it; skipped values may repeat keys.
const std::string repeated_key_mark = "\xFF";

// Parses exactly one JSON value.
Json parse_strict(std::string_view text)
{
    // The parser itself skips a leading byte-order mark without complaint, so it has to be refused
    // before parsing.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB
        && static_cast<unsigned char>(text[2]) == 0xBF)
        throw FormError("a byte-order mark is not allowed");
    // The parser takes a NUL byte for the end of the input and would accept what stands before it.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        throw FormError(fmt::format("a NUL byte is not allowed (at byte {})", nul));
    struct Keys {
        std::set<std::string> seen;
        bool repeated = false;
    };
    // One entry per object still open, innermost last, so a key counts as repeated only within its
    // own object: {"a":1,"b":{"a":2}} repeats nothing.
    std::vector<Keys> keys;
    auto callback = [&](int, Json::parse_event_t event, Json &parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            keys.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            // The repeat is noted here, not thrown at the key, because the parser can't tell yet
            // whether this object will be read as a record or skipped.
            if (keys.back().repeated)
                parsed[repeated_key_mark] = true;
            keys.pop_back();
            break;
        case Json::parse_event_t::key:
            if (!keys.back().seen.insert(parsed.get<std::string>()).second)
                keys.back().repeated = true;
            break;
        default:
            break;
        }
        // Keeps every value; returning false would drop it from the tree.
        return true;
    };
    try {
        // The last two arguments make syntax errors throw and leave comments in the text an error.
        return Json::parse(text.begin(), text.end(), callback, true, false);
    } catch (const Json::exception &e) {
        throw FormError(e.what());
    }
}

// The values of a record's keys, from its object or its array form; nullptr for a missing key.
template <std::size_t N>
std::array<const Json *, N> record_fields(
    const Json &value, const std::array<const char *, N> &names, std::size_t min_array, const char *record)
{
    // Entries follow the order of `names` and point into `value`, which must outlive them. An
    // object may lack keys here, as `min_array` limits only the array form; the missing ones are
    // caught later by `required`.
    std::array<const Json *, N> out {};
    if (value.is_object()) {
        if (value.contains(repeated_key_mark))
            throw FormError(fmt::format("duplicate field in {}", record));
        for (auto it = value.begin(); it != value.end(); ++it)
            for (std::size_t i = 0; i < N; ++i)
                if (it.key() == names[i])
                    out[i] = &it.value();
        return out;
    }
    if (value.is_array()) {
        if (value.size() < min_array || value.size() > N)
            throw FormError(fmt::format("invalid length {}, expected {} elements for {}", value.size(), N, record));
        for (std::size_t i = 0; i < value.size(); ++i)
            out[i] = &value[i];
        return out;
    }
    throw FormError(fmt::format("invalid type, expected struct {}", record));
}

// Refuses only an absent member. A JSON null is present and passes, to be turned down by the type
// check of the caller.
const Json &required(const Json *value, const char *key)
{
    if (!value)
        throw FormError(fmt::format("missing field `{}`", key));
    return *value;
}

bool to_bool(const Json *value, const char *key)
{
    const Json &v = required(value, key);
    if (!v.is_boolean())
        throw FormError(fmt::format("invalid type for `{}`, expected a boolean", key));
    return v.get<bool>();
}

std::string to_text(const Json *value, const char *key)
{
    const Json &v = required(value, key);
    if (!v.is_string())
        throw FormError(fmt::format("invalid type for `{}`, expected a string", key));
    return v.get<std::string>();
}

// Only integers without fraction or exponent, inside [lo, hi].
std::int64_t to_signed(const Json *value, const char *key, std::int64_t lo, std::int64_t hi)
{
    // The parser stores integers without a minus sign as unsigned, so that case comes first; the
    // signed test would accept them too. Only `hi` is checked there, which holds while `lo` is not
    // above zero and `hi` is not negative. For 0 to 255, 255 passes, 256 and -1 are out of range,
    // and 15.0 is a float and so a wrong type.
    const Json &v = required(value, key);
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi))
            throw FormError(fmt::format("invalid value for `{}`: {} is out of range", key, u));
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i < lo || i > hi)
            throw FormError(fmt::format("invalid value for `{}`: {} is out of range", key, i));
        return i;
    }
    throw FormError(fmt::format("invalid type for `{}`, expected an integer", key));
}

std::uint64_t to_u64(const Json *value, const char *key)
{
    // A negative number is refused rather than wrapped: -1 would otherwise become the largest
    // 64-bit value.
    const Json &v = required(value, key);
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(v.get<std::int64_t>());
    throw FormError(fmt::format("invalid value for `{}`, expected an unsigned integer", key));
}

// Shared by the app and firmware records, which differ only in their version: `rv` reads it as
// text for one and as a small number for the other. The array form needs all five elements.
template <typename Info, typename ReadVersion> Info read_info(const Json &value, const char *record, ReadVersion rv)
{
    static constexpr std::array<const char *, 5> names
        = { "version", "download_url", "checksum_sha256", "file_size_bytes", "release_notes" };
    const auto f = record_fields(value, names, names.size(), record);
    Info info;
    info.version = rv(f[0]);
    info.download_url = to_text(f[1], names[1]);
    info.checksum_sha256 = to_text(f[2], names[2]);
    info.file_size_bytes = to_u64(f[3], names[3]);
    info.release_notes = to_text(f[4], names[4]);
    return info;
}

std::optional<FirmwareInfo> read_firmware_info(const Json *value)
{
    // A missing member and an explicit null both mean no firmware for that model; anything else
    // must be a complete record.
    if (!value || value->is_null())
        return std::nullopt;
    return read_info<FirmwareInfo>(*value, "FirmwareInfo",
        [](const Json *v) { return static_cast<std::uint8_t>(to_signed(v, "version", 0, 255)); });
}

void append_json_string(std::string &out, const std::string &text)
{
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20)
                out += fmt::format("\\u{:04x}", c);
            else
                out += ch;
        }
    }
    out += '"';
}

} // namespace

tl::expected<Settings, std::string> read_settings(std::string_view text)
{
    static constexpr std::array<const char *, 8> names = { "auto_update", "company_name", "company_addr", "company_tin",
        "company_logo", "count_break", "count_remote", "break_time" };
    try {
        const Json value = parse_strict(text);
        const auto f = record_fields(value, names, names.size(), "Settings");
        Settings s;
        s.auto_update = to_bool(f[0], names[0]);
        s.company_name = to_text(f[1], names[1]);
        s.company_addr = to_text(f[2], names[2]);
        s.company_tin = to_text(f[3], names[3]);
        s.company_logo = to_text(f[4], names[4]);
        s.count_break = to_bool(f[5], names[5]);
        s.count_remote = to_bool(f[6], names[6]);
        // The range check comes before the cast, so the narrowing can't change the value.
        s.break_time = static_cast<std::int32_t>(to_signed(f[7], names[7], INT32_MIN, INT32_MAX));
        return s;
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
}

std::string write_settings(const Settings &s)
{
    std::string out = "{\"auto_update\":";
    out += s.auto_update ? "true" : "false";
    out += ",\"company_name\":";
    append_json_string(out, s.company_name);
    out += ",\"company_addr\":";
    append_json_string(out, s.company_addr);
    out += ",\"company_tin\":";
    append_json_string(out, s.company_tin);
    out += ",\"company_logo\":";
    append_json_string(out, s.company_logo);
    out += ",\"count_break\":";
    out += s.count_break ? "true" : "false";
    out += ",\"count_remote\":";
    out += s.count_remote ? "true" : "false";
    out += ",\"break_time\":";
    out += std::to_string(s.break_time);
    out += '}';
    return out;
}

tl::expected<UpdateManifest, std::string> read_manifest(std::string_view body)
{
    static constexpr std::array<const char *, 2> names = { "app", "firmware" };
    static constexpr std::array<const char *, 2> models = { "mx71a", "mx72a" };
    try {
        const Json value = parse_strict(body);
        // An array may hold the app record alone, leaving `firmware` unset, whereas an object is
        // free to omit that key.
        const auto f = record_fields(value, names, 1, "UpdateManifest");
        UpdateManifest m;
        m.app = read_info<AppUpdateInfo>(
            required(f[0], names[0]), "AppUpdateInfo", [](const Json *v) { return to_text(v, "version"); });
        // An empty firmware object still sets `m.firmware`, with both models unset, unlike null or
        // a missing key. The array form needs both elements, though either may be null.
        if (f[1] && !f[1]->is_null()) {
            const auto fw = record_fields(*f[1], models, models.size(), "FirmwareManifest");
            FirmwareManifest firmware;
            firmware.mx71a = read_firmware_info(fw[0]);
            firmware.mx72a = read_firmware_info(fw[1]);
            m.firmware = std::move(firmware);
        }
        return m;
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
}

} // namespace db
