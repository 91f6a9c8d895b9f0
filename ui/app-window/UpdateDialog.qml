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
    height: 280
    x: Math.round(parent.width / 2 - width / 2)
    y: Math.round(parent.height / 2 - height / 2)
    modal: true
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
        wrapMode: Text.NoWrap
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
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "update_size_text"
            text: "Rozmiar: " + dialog.megabytes(AppUpdateData.update_size) + " MB"
            color: dialog.text_color
            wrapMode: Text.NoWrap
            Layout.fillWidth: true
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
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            objectName: "update_download_progress"
            active: AppUpdateData.downloading
            visible: active
            Layout.fillWidth: true
            sourceComponent: UpdateDownloadProgress {}
        }
        Loader {
            objectName: "update_downloaded_note"
            active: AppUpdateData.downloaded
            visible: active
            Layout.fillWidth: true
            sourceComponent: UpdateDownloadedNote {}
        }
        RowLayout {
            spacing: 10
            Layout.fillWidth: true

            Loader {
                objectName: "update_download_button"
                active: !AppUpdateData.downloading && !AppUpdateData.downloaded
                visible: active
                sourceComponent: UpdateDownloadButton {}
            }
            Loader {
                objectName: "update_restart_button"
                active: AppUpdateData.downloaded
                visible: active
                sourceComponent: UpdateRestartButton {}
            }
            Button {
                objectName: "update_dismiss_button"
                text: AppUpdateData.downloading ? "Anuluj" : "Pozniej"
                onClicked: {
                    if (AppUpdateData.downloading)
                        AppUpdateData.dismiss_update()
                    dialog.close()
                }
            }
        }
    }
}
