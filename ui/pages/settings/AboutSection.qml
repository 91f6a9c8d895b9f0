import QtQuick
import AppWindow
import "maker.js" as Maker

// The program's title, the running version and the maker's contact block,
// as plain text: nothing here reacts to the pointer or the keyboard.
Item {
    id: section
    objectName: "about_section"

    readonly property color text_colour: Theme.dark ? "#E8E8E8" : "#000000"

    component Line: Text {
        width: parent.width
        color: section.text_colour
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component Spacer: Item {
        width: parent.width
        Accessible.ignored: true
    }

    Column {
        id: lines
        objectName: "about_lines"
        x: 20
        y: 20
        width: section.width - 40
        spacing: 8

        Line {
            objectName: "about_title"
            text: "Temporion"
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        Line {
            objectName: "about_version"
            text: "Wersja: " + AppUpdateData.app_version
            color: Theme.dark ? "#9E9E9E" : "#000000"
        }
        Spacer { objectName: "about_spacer_1"; height: 10 }
        Line { objectName: "about_tagline"; text: Maker.tagline; font.weight: Font.Bold }
        Line { objectName: "about_company"; text: Maker.company }
        Line { objectName: "about_address"; text: Maker.address }
        Spacer { objectName: "about_spacer_2"; height: 6 }
        Line { objectName: "about_contact"; text: "Kontakt"; font.weight: Font.Bold }
        Line { objectName: "about_phone"; text: "Tel: " + Maker.telephone }
        Line { objectName: "about_email"; text: "E-mail: " + Maker.email }
        Line { objectName: "about_web"; text: "WWW: " + Maker.web }
    }
}
