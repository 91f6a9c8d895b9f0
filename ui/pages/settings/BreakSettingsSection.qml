import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import "break_time.js" as BreakTime

// The work-time rules the reports apply: whether breaks and business exits
// count as working time, and how long a break lasts. Every change is stored
// in SettingsData and saved at once.
Item {
    id: section
    objectName: "break_settings_section"

    function yes_no(flag) { return flag ? 0 : 1 }

    SettingsSection {
        id: group
        objectName: "break_group"
        title: "Przerwy"
        x: 10
        y: 10
        width: section.width - 20
        height: Math.min(section.height - 20, maximum_height)

        SettingsRow {
            objectName: "count_break_row"
            label_text: "Przerwy wliczane do czasu pracy"
            Layout.minimumHeight: 30
            Layout.maximumHeight: 30

            SettingsComboBox {
                objectName: "count_break_combo"
                model: ["Tak", "Nie"]
                currentIndex: section.yes_no(SettingsData.count_break)
                readonly property real base_width: 200
                Layout.minimumWidth: 160
                onActivated: (index) => {
                    SettingsData.count_break = textAt(index) === "Tak"
                    SettingsData.save_settings()
                }
            }
        }

        SettingsRow {
            objectName: "break_time_row"
            label_text: "Czas trwania przerwy (min)"
            Layout.minimumHeight: 30
            Layout.maximumHeight: 30

            SettingField {
                objectName: "break_time_field"
                shown_value: SettingsData.break_time
                readonly property real base_width: 120
                Layout.minimumWidth: 160
                Accessible.role: Accessible.EditableText
                Accessible.name: "Czas trwania przerwy (min)"
                onUser_changed_text: (text) => {
                    SettingsData.break_time = BreakTime.minutes(text)
                    SettingsData.save_settings()
                }
            }
        }

        SettingsRow {
            objectName: "count_remote_row"
            label_text: "Wyjścia służbowe wliczane do czasu pracy"
            Layout.minimumHeight: 30
            Layout.maximumHeight: 30

            SettingsComboBox {
                objectName: "count_remote_combo"
                model: ["Tak", "Nie"]
                currentIndex: section.yes_no(SettingsData.count_remote)
                readonly property real base_width: 200
                Layout.minimumWidth: 160
                onActivated: (index) => {
                    SettingsData.count_remote = textAt(index) === "Tak"
                    SettingsData.save_settings()
                }
            }
        }
    }
}
