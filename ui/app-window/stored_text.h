#pragma once
// Stored text for the window.

#include <QString>
#include <string_view>

// `bytes` as the window shows them (tlg::shown_text): its toUtf8() gives
// shown_text(bytes) back, so a name the window sends back finds the row it
// was shown from. QString::fromUtf8 would drop a leading U+FEFF.
QString stored_text(std::string_view bytes);
