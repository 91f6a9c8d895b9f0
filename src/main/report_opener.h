#pragma once
// Opening a finished report for the user, and telling them when it cannot be
// opened: the file is written all the same, so they learn where it is.

#include <cstddef>
#include <memory>
#include <string>

#include <QString>

#include "main/db_results.h"
#include "main/ui_gate.h"
#include "main/ui_ref.h"
#include "report/report_engine_impl.h"

namespace shell {

QString report_not_opened_text(const std::string &path);
// Several files of one batch in `folder`, `count` of them not opened.
QString reports_not_opened_text(const std::string &folder, std::size_t count);

// The system opener; when it cannot start or ends with an error, `notice`
// is told on the UI thread (while the window is there). Callable from any thread.
report::Opener report_opener(std::shared_ptr<UiGate> gate, UiRef ui, ErrorNotice notice);

// The same for the files of one batch (the separate reports of one
// command): the user is told once, after the batch is closed and its last
// opener has ended: with the file's path when one failed, with the folder
// and the count when more did.
report::BatchOpener report_batch_opener(std::shared_ptr<UiGate> gate, UiRef ui, ErrorNotice notice);

// `options` with report_opener and report_batch_opener in place of no
// opener; one already given is kept, and then opens the batches too.
report::EngineOptions with_report_opener(
    report::EngineOptions options, std::shared_ptr<UiGate> gate, UiRef ui, ErrorNotice notice);

} // namespace shell
