import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow

// The "System" category: language, update mode and the application's own
// update, the database's figures with its backup and restore, the worker
// list's export and imports, and the recorder synchronisation modes. It
// writes only SettingsData.auto_update; everything else is a callback.
Item {
    id: panel
    objectName: "general_settings_panel"

    readonly property color text_colour: Theme.dark ? "#E8E8E8" : "#000000"

    implicitWidth: column.implicitWidth + 20
    implicitHeight: column.implicitHeight + 20

    component PanelText: Text {
        color: panel.text_colour
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component PanelCombo: SettingsComboBox {
        readonly property real base_width: 200
        Layout.minimumWidth: 160
        Layout.minimumHeight: 32
    }
    component PanelButton: SettingsButton {
        readonly property real base_width: implicitWidth
        Layout.minimumWidth: implicitWidth
        Layout.minimumHeight: 32
    }
    // A button of the version row: its own width, the row's height.
    component UpdateButton: SettingsButton {
        Layout.fillHeight: true
        Layout.minimumHeight: 32
    }

    ColumnLayout {
        id: column
        objectName: "panel_column"
        x: 10
        y: 10
        width: panel.width - 20
        height: panel.height - 20
        spacing: 4

        SettingsSection {
            objectName: "language_section"
            title: "Język aplikacji"

            SettingsRow {
                objectName: "language_row"
                label_text: "Język"
                PanelCombo {
                    objectName: "language_combo"
                    model: ["PL"]
                    enabled: false
                }
            }
        }

        SettingsSection {
            objectName: "software_section"
            title: "Oprogramowanie"

            RowLayout {
                id: version_row
                objectName: "version_row"
                spacing: 10
                Layout.fillWidth: true

                PanelText {
                    objectName: "version_text"
                    text: "Wersja aplikacji: " + AppUpdateData.app_version
                    verticalAlignment: Text.AlignVCenter
                    Layout.fillHeight: true
                }
                Loader {
                    objectName: "check_spinner"
                    active: AppUpdateData.checking
                    visible: active
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    Layout.minimumWidth: 20
                    Layout.maximumWidth: 20
                    Layout.minimumHeight: 20
                    Layout.maximumHeight: 20
                    Layout.alignment: Qt.AlignTop
                    sourceComponent: BusyIndicator {
                        objectName: "check_busy_indicator"
                        running: true
                        // The ring fills its 20 px instead of a third of them.
                        padding: 0
                        width: 20
                        height: 20
                    }
                }
                Loader {
                    objectName: "new_version_notice"
                    active: AppUpdateData.update_available && !AppUpdateData.checking
                    visible: active
                    Layout.fillHeight: true
                    sourceComponent: PanelText {
                        objectName: "new_version_text"
                        text: "(dostępna nowa wersja " + AppUpdateData.new_version + ")"
                        color: "#4CAF50"
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                Loader {
                    objectName: "download_button_slot"
                    active: AppUpdateData.update_available && !AppUpdateData.downloaded
                        && !AppUpdateData.downloading
                    visible: active
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    sourceComponent: UpdateButton {
                        objectName: "download_button"
                        text: "Pobierz teraz i zamknij program"
                        onClicked: AppUpdateData.download_update()
                    }
                }
                Loader {
                    objectName: "restart_button_slot"
                    active: AppUpdateData.downloaded
                    visible: active
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    sourceComponent: UpdateButton {
                        objectName: "restart_button"
                        text: "Uruchom ponownie"
                        onClicked: AppUpdateData.apply_update()
                    }
                }
                // Packs the row at its start.
                Item { Layout.fillWidth: true }
            }

            Loader {
                objectName: "download_progress_slot"
                active: AppUpdateData.downloading
                visible: active
                Layout.fillWidth: true
                sourceComponent: UpdateDownloadProgress {}
            }

            Loader {
                objectName: "status_line_slot"
                active: AppUpdateData.status_text !== ""
                visible: active
                Layout.fillWidth: true
                sourceComponent: PanelText {
                    objectName: "status_line"
                    text: AppUpdateData.status_text
                    color: "#FF5722"
                    verticalAlignment: Text.AlignTop
                    elide: Text.ElideRight
                }
            }

            SettingsRow {
                objectName: "auto_update_row"
                label_text: "Automatyczna aktualizacja"
                PanelCombo {
                    objectName: "auto_update_combo"
                    model: ["Tak", "Nie"]
                    currentIndex: SettingsData.auto_update ? 0 : 1
                    onActivated: (index) => {
                        SettingsData.auto_update = textAt(index) === "Tak"
                        SettingsData.save_settings()
                    }
                }
            }
        }

        SettingsSection {
            objectName: "database_section"
            title: "Baza danych"

            PanelText {
                objectName: "worker_count_text"
                Layout.fillWidth: true
                text: "Ilość pracowników: " + SettingsData.worker_count
            }
            PanelText {
                objectName: "token_count_text"
                Layout.fillWidth: true
                text: "Ilość tokenów: " + SettingsData.token_count
            }
            PanelText {
                objectName: "event_count_text"
                Layout.fillWidth: true
                text: "Ilość zdarzeń: " + SettingsData.event_count
            }
            PanelText {
                objectName: "last_event_text"
                Layout.fillWidth: true
                text: "Ostatnie zdarzenie: " + SettingsData.last_event_text
            }
            ShareRow {
                objectName: "database_buttons_row"
                PanelButton {
                    objectName: "restore_database_button"
                    text: "Import bazy danych"
                    onClicked: SettingsData.restore_database()
                }
                PanelButton {
                    objectName: "export_database_button"
                    text: "Eksport bazy danych"
                    onClicked: SettingsData.export_database()
                }
            }
        }

        SettingsSection {
            objectName: "workers_section"
            title: "Export / Import pracowników"

            ShareRow {
                objectName: "workers_buttons_row"
                PanelButton {
                    objectName: "export_workers_button"
                    text: "Eksport"
                    onClicked: SettingsData.export_workers()
                }
                PanelButton {
                    objectName: "import_workers_button"
                    text: "Import"
                    onClicked: SettingsData.import_workers()
                }
                PanelButton {
                    objectName: "import_legacy_workers_button"
                    text: "Import z aplikacji 3.0.x"
                    onClicked: SettingsData.import_legacy_workers()
                }
            }
        }

        SettingsSection {
            objectName: "sync_section"
            title: "Synchronizacja czasu"

            SettingsRow {
                objectName: "wifi_row"
                label_text: "Synchronizacja urządzeń Wi-Fi"
                PanelCombo {
                    objectName: "wifi_combo"
                    model: ["Automatyczna", "Ręczna"]
                    // The mode is not stored anywhere yet; choosing only saves.
                    onActivated: SettingsData.save_settings()
                }
            }
            SettingsRow {
                objectName: "usb_row"
                label_text: "Synchronizacja urządzeń USB"
                PanelCombo {
                    objectName: "usb_combo"
                    model: ["Automatyczna", "Ręczna"]
                    onActivated: SettingsData.save_settings()
                }
            }
        }
    }
}
