import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow

// The company details the reports print. Each change of a field is stored
// in SettingsData exactly as typed and saved at once.
Item {
    id: section
    objectName: "company_data_section"

    component CompanyField: SettingField {
        property real base_width
        Layout.minimumWidth: 160
        // Exactly 30 high, so the row is too.
        Layout.minimumHeight: 30
        Layout.maximumHeight: 30
        Accessible.role: Accessible.EditableText
        Accessible.description: placeholderText
    }

    SettingsSection {
        id: group
        objectName: "company_group"
        title: "Dane firmy"
        x: 10
        y: 10
        width: section.width - 20
        height: Math.min(section.height - 20, maximum_height)

        SettingsRow {
            objectName: "company_name_row"
            label_text: "Nazwa"
            CompanyField {
                objectName: "company_name_field"
                placeholderText: "Nazwa firmy"
                shown_value: SettingsData.company_name
                base_width: 400
                Accessible.name: "Nazwa"
                onUser_changed_text: (text) => {
                    SettingsData.company_name = text
                    SettingsData.save_settings()
                }
            }
        }
        SettingsRow {
            objectName: "company_addr_row"
            label_text: "Adres"
            CompanyField {
                objectName: "company_addr_field"
                placeholderText: "Adres firmy"
                shown_value: SettingsData.company_addr
                base_width: 400
                Accessible.name: "Adres"
                onUser_changed_text: (text) => {
                    SettingsData.company_addr = text
                    SettingsData.save_settings()
                }
            }
        }
        SettingsRow {
            objectName: "company_tin_row"
            label_text: "NIP"
            CompanyField {
                objectName: "company_tin_field"
                placeholderText: "NIP"
                shown_value: SettingsData.company_tin
                base_width: 200
                Accessible.name: "NIP"
                onUser_changed_text: (text) => {
                    SettingsData.company_tin = text
                    SettingsData.save_settings()
                }
            }
        }
    }
}
