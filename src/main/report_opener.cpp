#include "main/report_opener.h"

namespace shell {

QString report_not_opened_text(const std::string &path)
{
    return QStringLiteral("Raport zapisano w pliku %1, ale nie udało się go otworzyć.")
        .arg(QString::fromStdString(path));
}

report::Opener report_opener(std::shared_ptr<UiGate> gate, UiRef ui, ErrorNotice notice)
{
    return [gate = std::move(gate), ui = std::move(ui), notice = std::move(notice)](const std::string &path) {
        report::open_with_system_viewer(path, [gate, ui, notice, path](bool opened) {
            if (opened || !notice)
                return;
            (void)gate->post([ui, notice, text = report_not_opened_text(path)] {
                if (ui())
                    notice(text);
            });
        });
    };
}

report::EngineOptions with_report_opener(
    report::EngineOptions options, std::shared_ptr<UiGate> gate, UiRef ui, ErrorNotice notice)
{
    if (!options.opener)
        options.opener = report_opener(std::move(gate), std::move(ui), std::move(notice));
    return options;
}

} // namespace shell
