.pragma library

// The break-duration text as minutes. The whole text must be one decimal
// number (sign, digits with an optional point and fraction, an optional
// exponent) or inf, infinity or nan in any letter case; nothing may stand
// around it. Anything else, and NaN, gives 0; the rest is clamped to the
// 32-bit range and cut toward zero. Number() alone would take blanks,
// hexadecimal and "Infinity" only, so the form is checked first.
const number_form = /^[+-]?(?:(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?|inf|infinity|nan)$/i

function minutes(text) {
    if (!number_form.test(text))
        return 0
    const word = text.replace(/^[+-]/, "").toLowerCase()
    if (word === "nan")
        return 0
    const infinite = word === "inf" || word === "infinity"
    const value = infinite ? (text.startsWith("-") ? -Infinity : Infinity) : Number(text)
    return Math.trunc(Math.min(2147483647, Math.max(-2147483648, value)))
}
