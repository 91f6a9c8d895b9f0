#pragma once
// Makes the program's own executable file hold a new program. The running
// process keeps its old image; the new one is used from the next start.

#include <filesystem>
#include <memory>
#include <string>

#include <tl/expected.hpp>

namespace update {

class ExecutableReplacer {
public:
    virtual ~ExecutableReplacer() = default;
    // `new_program` is not needed afterwards; the error is a text for the log.
    virtual tl::expected<void, std::string> replace_with(const std::filesystem::path &new_program) = 0;
};

// Writes the new program beside `target` and renames it over `target`, with
// the target's permission bits.
std::unique_ptr<ExecutableReplacer> make_file_replacer(std::filesystem::path target);

} // namespace update
