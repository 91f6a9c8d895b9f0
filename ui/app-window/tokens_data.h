#pragma once
// UI global: the RFID cards page and its dialogs.

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "callback.h"
#include "property_helpers.h"
#include "table_model.h"
#include "text_list_model.h"

class QQmlEngine;
class QJSEngine;

class TokensData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString token_filter READ token_filter WRITE set_token_filter NOTIFY token_filter_changed)
    Q_PROPERTY(TableModel *visible_tokens READ visible_tokens NOTIFY visible_tokens_changed)
    Q_PROPERTY(TextListModel *assign_worker_names READ assign_worker_names CONSTANT)
    Q_PROPERTY(TableModel *tokens READ tokens NOTIFY tokens_changed)
    Q_PROPERTY(int selected_token_index READ selected_token_index WRITE set_selected_token_index NOTIFY
            selected_token_index_changed)

public:
    // No default constructor: QML would then make its own instance instead
    // of asking create() for this one.
    explicit TokensData(QObject *parent);
    // The instance of the current UiGlobals, kept owned by C++.
    static TokensData *create(QQmlEngine *, QJSEngine *);

    QString token_filter() const { return token_filter_; }
    void set_token_filter(QString value)
    {
        if (ui::assign(token_filter_, std::move(value)))
            emit token_filter_changed();
    }
    TableModel *visible_tokens() const { return visible_tokens_; }
    // Replaces the table whole and takes ownership of `model`; the stored
    // selection is reset to no row, since the old rows are gone.
    void set_visible_tokens(TableModel *model);
    // Refilled in place; the model object is never replaced.
    TextListModel *assign_worker_names() const { return assign_worker_names_; }
    TableModel *tokens() const { return tokens_; }
    // Replaces the table whole and takes ownership of `model`; the stored
    // selection is reset to no row, since the old rows are gone.
    void set_tokens(TableModel *model);
    int selected_token_index() const { return selected_token_index_; }
    void set_selected_token_index(int value)
    {
        if (ui::assign(selected_token_index_, std::move(value)))
            emit selected_token_index_changed();
    }
    // How many events of the last snapshot were read with the card: deleting
    // the card deletes them with it.
    Q_INVOKABLE int token_event_count(const QString &token) const { return token_event_counts_.value(token, 0); }
    void set_token_event_counts(QHash<QString, int> counts) { token_event_counts_ = std::move(counts); }
    Q_INVOKABLE void add_token(QString token, QString worker) { add_token_(std::move(token), std::move(worker)); }
    void on_add_token(std::function<void(QString, QString)> handler) { add_token_.set(std::move(handler)); }
    Q_INVOKABLE void assign_token(QString token, QString worker, bool assign)
    {
        assign_token_(std::move(token), std::move(worker), assign);
    }
    void on_assign_token(std::function<void(QString, QString, bool)> handler) { assign_token_.set(std::move(handler)); }
    Q_INVOKABLE void delete_token(QString token) { delete_token_(std::move(token)); }
    void on_delete_token(std::function<void(QString)> handler) { delete_token_.set(std::move(handler)); }
    Q_INVOKABLE void filter_tokens(QString text) { filter_tokens_(std::move(text)); }
    void on_filter_tokens(std::function<void(QString)> handler) { filter_tokens_.set(std::move(handler)); }
    Q_INVOKABLE void sort_tokens(int column, bool ascending) { sort_tokens_(column, ascending); }
    void on_sort_tokens(std::function<void(int, bool)> handler) { sort_tokens_.set(std::move(handler)); }
    Q_INVOKABLE void unassign_token(QString token) { unassign_token_(std::move(token)); }
    void on_unassign_token(std::function<void(QString)> handler) { unassign_token_.set(std::move(handler)); }

signals:
    void token_filter_changed();
    void visible_tokens_changed();
    void tokens_changed();
    void selected_token_index_changed();

private:
    QString token_filter_;
    TableModel *visible_tokens_ = nullptr;
    TextListModel *assign_worker_names_ = nullptr;
    TableModel *tokens_ = nullptr;
    QHash<QString, int> token_event_counts_;
    int selected_token_index_ = 0;
    ui::Callback<QString, QString> add_token_;
    ui::Callback<QString, QString, bool> assign_token_;
    ui::Callback<QString> delete_token_;
    ui::Callback<QString> filter_tokens_;
    ui::Callback<int, bool> sort_tokens_;
    ui::Callback<QString> unassign_token_;
};
