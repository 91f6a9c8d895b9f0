import QtQuick
import QtQuick.Controls
import Controls

// A line edit that holds what the user enters to an alphabet and a length.
//
// Interface (besides everything of AppTextField):
//   alphabet: string  the characters that may enter, each one character;
//                     "" lets any character in
//   limit: int        the most characters the user can bring the text to;
//                     0 for no limit
//   edited(text)      fired after every change the user makes (typing,
//                     deleting, pasting, the menu), with the text as it then
//                     stands; use it instead of textEdited, which a paste
//                     raises before its text is filtered
//   swallows(event)   true when the key press must not reach the field
//   filtered(before, after)  the text `after` becomes when it replaced `before`
//                     through anything but a key press
// Text the program sets (`text: ...`, or assigned later) is taken as it is.
// Characters are counted as the user sees them (grapheme clusters).
//
// A key press that brings one printable character is judged before the field
// applies it, on the text as it stands: it is swallowed when its character is
// outside the alphabet, or when the text already holds `limit` characters
// (typing over a selection then too). Keys that carry no printable
// character (Backspace, Delete, the arrows, Home, End, Tab, Return, Escape)
// and shortcuts always pass. Text that arrives any other way (a paste from
// the keyboard or the context menu, an input method) is filtered the same
// way: characters outside the alphabet are dropped, and what would take the
// text past `limit` is cut off.
AppTextField {
    id: field
    property string alphabet: ""
    property int limit: 0

    signal edited(string text)

    // The text as it stood after the last change, already filtered.
    property string accepted_text: ""

    function allowed(cluster) {
        return field.alphabet === "" || (cluster.length > 0 && Array.from(field.alphabet).indexOf(cluster) >= 0)
    }

    function is_printable(text) {
        for (const c of text) {
            const code = c.codePointAt(0)
            if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
                return false
        }
        return true
    }

    function swallows(event) {
        if (TextClusters.count(event.text) !== 1 || !field.is_printable(event.text))
            return false
        // A chord with Control or Meta is a shortcut, whatever text it carries.
        if (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier))
            return false
        if (field.limit > 0 && TextClusters.count(field.text) >= field.limit)
            return true
        return !field.allowed(event.text)
    }

    // The clusters of `text`, in order.
    function clusters(text) {
        const out = []
        let cluster = ""
        for (const c of text) {
            if (cluster !== "" && TextClusters.count(cluster + c) === 1) {
                cluster += c
            } else {
                if (cluster !== "")
                    out.push(cluster)
                cluster = c
            }
        }
        if (cluster !== "")
            out.push(cluster)
        return out
    }

    // The part of `after` that differs from `before` is taken as inserted;
    // it keeps only the characters that could have been typed there.
    function filtered(before, after) {
        let head = 0
        const shorter = Math.min(before.length, after.length)
        while (head < shorter && before[head] === after[head])
            ++head
        let tail = 0
        while (tail < shorter - head && before[before.length - 1 - tail] === after[after.length - 1 - tail])
            ++tail
        const prefix = after.substring(0, head)
        const suffix = after.substring(after.length - tail)
        let inserted = ""
        let room = field.limit > 0 ? field.limit - TextClusters.count(prefix + suffix) : Number.POSITIVE_INFINITY
        for (const cluster of field.clusters(after.substring(head, after.length - tail))) {
            if (room <= 0)
                break
            if (!field.is_printable(cluster) || !field.allowed(cluster))
                continue
            inserted += cluster
            --room
        }
        return { text: prefix + inserted + suffix, cursor: prefix.length + inserted.length }
    }

    Keys.onPressed: (event) => {
        if (field.swallows(event))
            event.accepted = true
    }

    // The field raises textEdited before textChanged, so here accepted_text
    // still holds the text from before the change.
    onTextEdited: {
        const before = field.accepted_text
        const result = field.filtered(before, field.text)
        if (result.text !== field.text) {
            field.text = result.text
            field.cursorPosition = result.cursor
        }
        if (field.text !== before)
            field.edited(field.text)
    }
    // Text set by the program is taken as it is.
    onTextChanged: field.accepted_text = field.text
}
