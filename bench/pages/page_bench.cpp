/*
 * Starts a benchmark process without a display and hosts one QML page in a window: ready() loads
 * the component, create() places a new instance, and open() does both, keeps the instance and
 * grabs its first frame.
 */
#include "page_bench.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>

namespace bench {

int run(int argc, char **argv)
{
    // Set before the application object exists, since its constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

PageInWindow::PageInWindow(const char *url)
    : url_(QString::fromLatin1(url))
{
    engine_.addImportPath(QStringLiteral("qrc:/"));
    window_.resize(1000, 880);
}

bool PageInWindow::ready()
{
    // Made once; later calls only ask its state.
    if (!component_)
        component_ = std::make_unique<QQmlComponent>(&engine_, url_);
    return component_->isReady();
}

QString PageInWindow::error() const
{
    return component_ ? component_->errorString() : QString();
}

std::unique_ptr<QObject> PageInWindow::create()
{
    std::unique_ptr<QObject> made(component_->create());
    auto *item = qobject_cast<QQuickItem *>(made.get());
    item->setParentItem(window_.contentItem());
    item->setSize(QSizeF(800, 880));
    return made;
}

bool PageInWindow::open()
{
    if (!ready())
        return false;
    page_ = create();
    frame();
    return true;
}

} // namespace bench
