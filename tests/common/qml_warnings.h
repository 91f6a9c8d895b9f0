#pragma once
// Makes every Qt warning end a QML test run as a failure. The test library
// installs its own handler for each test file, so call this from the setup's
// qmlEngineAvailable(), which runs once per file.

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace test {

namespace detail {
inline QtMessageHandler previous_handler = nullptr;

inline void fail_on_warning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previous_handler != nullptr)
        previous_handler(type, context, message);
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "FAIL: warning during a QML test: %s\n", qPrintable(message));
        std::abort();
    }
}
} // namespace detail

inline void fail_on_qml_warnings()
{
    if (QtMessageHandler before = qInstallMessageHandler(detail::fail_on_warning); before != detail::fail_on_warning)
        detail::previous_handler = before;
}

} // namespace test
