#pragma once
// Numbers the requests of one kind whose answer the window shows (a preview,
// the cards of a worker picked in a dialog). The user may choose again before
// an answer lands; only the answer to the newest request is applied, so a
// late one never brings the earlier choice back (M47).

#include <cstdint>

class NewestRequest {
public:
    // The number of a request about to be sent, newer than every one before.
    std::uint64_t next() { return ++newest_; }
    // The newest number given, 0 before the first.
    std::uint64_t newest() const { return newest_; }
    // Whether the answer to request `number` is the one to apply.
    bool is_newest(std::uint64_t number) const { return number == newest_; }

private:
    std::uint64_t newest_ = 0;
};
