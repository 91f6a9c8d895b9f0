#pragma once

#include <QJSEngine>
#include <utility>

namespace ui {

// Stores `value` and tells whether it differed, so setters emit only on change.
template <typename T, typename U> bool assign(T &field, U &&value)
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

// Hands a global owned by C++ to the QML engine without giving it away.
template <typename T> T *keep_cpp_owned(T *object)
{
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

} // namespace ui
