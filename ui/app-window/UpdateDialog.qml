import QtQuick
import AppWindow
import QtQuick.Controls
import QtQuick.Layouts

// Offers a newer version of the program. Everything it shows comes from
// AppUpdateData, so a popup opened again shows the download's state as it
// is now.
Popup {
    id: dialog
    objectName: "update_dialog"
    width: 400
    // 280, or taller when the fixed cells need it (a larger font): the
    // release notes take only the height that is left.
    height: Math.max(280, Math.ceil(implicitHeight))
    x: Math.round(parent.width / 2 - width / 2)
    y: Math.round(parent.height / 2 - height / 2)
    modal: true
    // The window behind keeps its colours.
    dim: false
    closePolicy: Popup.NoAutoClose
    padding: 14
    background: DialogCard {}

    readonly property color text_color: Theme.dark ? "#E8E8E8" : "#000000"

    // Whole megabytes, halves rounded away from zero.
    function megabytes(bytes) {
        const mb = bytes / 1048576
        const rounded = Math.sign(mb) * Math.floor(Math.abs(mb) + 0.5)
        return (rounded === 0 ? 0 : rounded).toString()
    }

    component UpdateDownloadProgress: ColumnLayout {
        spacing: 5
        Text {
            objectName: "update_progress_label"
            text: "Pobieranie..."
            color: dialog.text_color
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ProgressBar {
            objectName: "update_progress_bar"
            from: 0
            to: 1
            value: AppUpdateData.download_progress / 100
            Layout.fillWidth: true
            Accessible.role: Accessible.ProgressBar
        }
        Text {
            objectName: "update_progress_text"
            text: AppUpdateData.download_progress + "%"
            horizontalAlignment: Text.AlignHCenter
            color: dialog.text_color
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    component UpdateDownloadedNote: Text {
        text: "Pobieranie zakonczone. Kliknij 'Uruchom ponownie' aby zainstalowac."
        color: "#4CAF50"
        // Read whole: it wraps inside the card, which grows with it.
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component UpdateDownloadButton: Button {
        text: "Pobierz"
        onClicked: AppUpdateData.download_update()
    }

    component UpdateRestartButton: Button {
        text: "Uruchom ponownie"
        onClicked: AppUpdateData.apply_update()
    }

    contentItem: ColumnLayout {
        spacing: 10

        DialogFrame {
            title: "Dostępna aktualizacja!"
            Layout.fillWidth: true
        }
        Text {
            objectName: "update_version_text"
            text: "Nowa wersja: " + AppUpdateData.new_version
            color: dialog.text_color
            wrapMode: Text.NoWrap
            Layout.fillWidth: true
            // Never squeezed below one line by long release notes.
            Layout.minimumHeight: implicitHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "update_size_text"
            text: "Rozmiar: " + dialog.megabytes(AppUpdateData.update_size) + " MB"
            color: dialog.text_color
            wrapMode: Text.NoWrap
            Layout.fillWidth: true
            // Never squeezed below one line by long release notes.
            Layout.minimumHeight: implicitHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "update_notes_text"
            text: AppUpdateData.release_notes
            color: dialog.text_color
            wrapMode: Text.WordWrap
            clip: true
            verticalAlignment: Text.AlignTop
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Long notes give way to the cells below and are clipped; they
            // never make the card taller.
            Layout.minimumHeight: 0
            Layout.preferredHeight: 0
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            objectName: "update_download_progress"
            active: AppUpdateData.downloading
            visible: active
            Layout.fillWidth: true
            Layout.minimumHeight: implicitHeight
            sourceComponent: UpdateDownloadProgress {}
        }
        Loader {
            objectName: "update_downloaded_note"
            active: AppUpdateData.downloaded
            visible: active
            Layout.fillWidth: true
            Layout.minimumHeight: implicitHeight
            sourceComponent: UpdateDownloadedNote {}
        }
        // The buttons keep their order and share the row's spare width equally.
        RowLayout {
            id: button_row
            objectName: "update_button_row"
            spacing: 10
            Layout.fillWidth: true
            // As tall as its buttons: the spare height goes to the release notes.
            Layout.fillHeight: false
            Layout.minimumHeight: implicitHeight
            Layout.maximumHeight: implicitHeight

            readonly property var buttons: [download_cell, restart_cell, dismiss_button]
            readonly property real spare: {
                let used = 0
                let shown = 0
                for (const b of buttons) {
                    if (!b.visible)
                        continue
                    used += b.implicitWidth
                    shown += 1
                }
                // The popup's fixed inner width, not the row's own: no layout loop.
                return shown > 0 ? Math.max(0, dialog.availableWidth - used - spacing * (shown - 1)) / shown : 0
            }

            Loader {
                id: download_cell
                objectName: "update_download_button"
                active: !AppUpdateData.downloading && !AppUpdateData.downloaded
                visible: active
                Layout.fillHeight: true
                Layout.preferredWidth: implicitWidth + button_row.spare
                sourceComponent: UpdateDownloadButton {}
            }
            Loader {
                id: restart_cell
                objectName: "update_restart_button"
                active: AppUpdateData.downloaded
                visible: active
                Layout.fillHeight: true
                Layout.preferredWidth: implicitWidth + button_row.spare
                sourceComponent: UpdateRestartButton {}
            }
            Button {
                id: dismiss_button
                objectName: "update_dismiss_button"
                text: AppUpdateData.downloading ? "Anuluj" : "Pozniej"
                Layout.fillHeight: true
                Layout.preferredWidth: implicitWidth + button_row.spare
                Accessible.name: text
                Accessible.checkable: false
                onClicked: {
                    if (AppUpdateData.downloading)
                        AppUpdateData.dismiss_update()
                    dialog.close()
                }
            }
        }
    }
}
