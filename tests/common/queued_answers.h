#pragma once
// The answers a scripted file dialog gives, in order; once none is left the
// user cancels.

#include <QString>
#include <deque>
#include <optional>

namespace test {

class QueuedAnswers {
public:
    std::deque<std::optional<QString>> answers;

protected:
    std::optional<QString> next()
    {
        std::optional<QString> a;
        if (!answers.empty()) {
            a.swap(answers.front());
            answers.pop_front();
        }
        return a;
    }
};

} // namespace test
