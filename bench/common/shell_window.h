#pragma once
// The real main window with the shell's handlers, offscreen in the Fusion
// style at 1200 by 900, as the window benchmarks drive it. What the handlers
// send the database and recorder workers stays in channels that no worker
// reads, for the benchmark to drain.

#include <QQuickStyle>
#include <QQuickWindow>
#include <filesystem>
#include <memory>

#include "common/channel.h"
#include "events_data.h"
#include "main/handlers.h"
#include "main/ui_ref.h"
#include "main_window.h"
#include "page.h"
#include "table_model.h"
#include "window_data.h"

namespace bench {

struct ShellWindow {
    std::unique_ptr<MainWindow> window;
    shell::Ui ui;
    std::unique_ptr<tlg::Sender<db::DbCommand>> db_tx;
    std::unique_ptr<tlg::Receiver<db::DbCommand>> db_rx;
    std::unique_ptr<tlg::Receiver<usb::UsbCommand>> usb_rx;

    ShellWindow()
    {
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        window = std::move(*MainWindow::create());
        ui = shell::ui_of(*window);
        auto [tx, rx] = tlg::channel<db::DbCommand>();
        db_tx = std::make_unique<tlg::Sender<db::DbCommand>>(std::move(tx));
        db_rx = std::make_unique<tlg::Receiver<db::DbCommand>>(std::move(rx));
        auto [utx, urx] = tlg::channel<usb::UsbCommand>();
        usb_rx = std::make_unique<tlg::Receiver<usb::UsbCommand>>(std::move(urx));
        shell::HandlerServices services { shell::weak_ui(window.get()), nullptr,
            [] {
                return tlg::Date { 15, 6, 2025 };
            },
            nullptr, std::filesystem::temp_directory_path().string().c_str() };
        shell::register_other_handlers(ui, services, *db_tx, utx);
        window->window()->resize(1200, 900);
        window->window()->show();
    }
    // What a click on a navigation entry does.
    void choose_page(Page::Value page)
    {
        ui.window->set_current_page(page);
        ui.window->page_changed(page);
    }
    QQuickWindow *quick() const { return window->window(); }
    int rows() const { return ui.events->events()->row_count(); }
};

} // namespace bench
