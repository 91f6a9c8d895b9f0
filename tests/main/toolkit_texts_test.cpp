// Qt's own texts through the function start-up uses: Polish with the
// catalogue, English again once it goes, and a missing one said, not fatal.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "main/toolkit_texts.h"
#include "shell_fixture.h"

namespace {

// Texts copied out of the dialog, so they can be compared after it is destroyed.
struct DialogTexts {
    QString look_in, file_name, file_types, accept, cancel;
};

// What a save dialog drawn by Qt itself (no desktop dialog) reads.
DialogTexts save_dialog_texts()
{
    QFileDialog dialog;
    // Without this the platform's own dialog could be used, and the child widgets looked up below
    // need not exist.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Finds labels by the object names Qt gives them. A missing one yields a placeholder with its
    // name, so the comparison fails readably instead of following a null pointer.
    const auto label = [&](const char *name) {
        const auto *found = dialog.findChild<QLabel *>(QLatin1String(name));
        return found ? found->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
    };
    const auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    const auto button = [&](QDialogButtonBox::StandardButton which) {
        const QPushButton *found = buttons ? buttons->button(which) : nullptr;
        return found ? found->text() : QStringLiteral("(no button)");
    };
    return { label("lookInLabel"), label("fileNameLabel"), label("fileTypeLabel"), button(QDialogButtonBox::Save),
        button(QDialogButtonBox::Cancel) };
}

// The standard buttons of a QML dialog's button box.
QStringList qml_button_texts()
{
    // Declared first so that it is destroyed last, after the component and the box made from it.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick.Controls\n"
                      "DialogButtonBox { standardButtons: DialogButtonBox.Ok | DialogButtonBox.Cancel }",
        QUrl());
    std::unique_ptr<QObject> box(component.create());
    // If the QML cannot be created, the error text becomes the only entry and appears in the
    // failed comparison.
    if (!box)
        return { component.errorString() };
    QStringList texts;
    const int count = box->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem *button = nullptr;
        QMetaObject::invokeMethod(box.get(), "itemAt", Q_RETURN_ARG(QQuickItem *, button), Q_ARG(int, i));
        texts.append(button ? button->property("text").toString() : QString());
    }
    // The order of the buttons depends on the platform's layout, so they are sorted: "Anuluj"
    // comes before "OK".
    texts.sort();
    return texts;
}

QString standard_button_text(QDialogButtonBox::StandardButton which)
{
    QDialogButtonBox box(which);
    return box.button(which)->text();
}

QStringList line_edit_menu()
{
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction *a : menu->actions()) {
        // An entry's text may carry its shortcut after a tab; only the part before it is kept, so
        // the shortcut does not affect the comparison.
        if (!a->isSeparator())
            texts.append(a->text().section(QLatin1Char('\t'), 0, 0));
    }
    return texts;
}

class ToolkitTexts : public ::testing::Test {
protected:
    // Widgets need an application object before the first of them is made.
    void SetUp() override { test::ensure_app(); }
};

TEST_F(ToolkitTexts, PolishWhileInstalledAndEnglishOnceGone)
{
    {
        // Holds the translation for as long as it lives. The inner block ends its life, so the
        // English checks must stay outside it.
        auto installed = shell::install_toolkit_texts();
        ASSERT_TRUE(installed) << installed.error();
        EXPECT_EQ(standard_button_text(QDialogButtonBox::Cancel), "Anuluj");
        EXPECT_EQ(standard_button_text(QDialogButtonBox::Open), "Otwórz");
        const DialogTexts dialog = save_dialog_texts();
        EXPECT_EQ(dialog.look_in, "Szukaj w:");
        EXPECT_EQ(dialog.file_name, "Nazwa &pliku:");
        EXPECT_EQ(dialog.file_types, "Pliki rodzaju:");
        EXPECT_EQ(dialog.accept, "&Zachowaj");
        EXPECT_EQ(dialog.cancel, "Anuluj");
        EXPECT_TRUE(line_edit_menu().contains("S&kopiuj")) << line_edit_menu().join(", ").toStdString();
        EXPECT_EQ(qml_button_texts(), (QStringList { "Anuluj", "OK" }));
    }
    // Nothing of it stays behind its translator.
    EXPECT_EQ(standard_button_text(QDialogButtonBox::Cancel), "Cancel");
    EXPECT_EQ(save_dialog_texts().look_in, "Look in:");
}

TEST_F(ToolkitTexts, AFolderWithoutTheCatalogueIsSaidAndChangesNothing)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const auto installed = shell::install_toolkit_texts(empty.path());
    ASSERT_FALSE(installed);
    // The error must name the folder searched; the checks after it show that the texts stayed
    // English.
    EXPECT_NE(installed.error().find(empty.path().toStdString()), std::string::npos) << installed.error();
    EXPECT_EQ(standard_button_text(QDialogButtonBox::Cancel), "Cancel");
    EXPECT_EQ(save_dialog_texts().file_name, "File &name:");
}

} // namespace
