#include "tokens_data.h"

#include "ui_globals.h"

#include <utility>

TokensData::TokensData(QObject *parent)
    : QObject(parent)
{
    visible_tokens_ = new TableModel(this);
    assign_worker_names_ = new TextListModel(this);
    tokens_ = new TableModel(this);
}

TokensData *TokensData::create(QQmlEngine *, QJSEngine *)
{
    return ui::keep_cpp_owned(UiGlobals::instance().tokens_data());
}

void TokensData::set_visible_tokens(TableModel *model)
{
    if (model == nullptr || model == visible_tokens_)
        return;
    model->setParent(this);
    TableModel *old = std::exchange(visible_tokens_, model);
    set_selected_token_index(-1);
    emit visible_tokens_changed();
    // Bindings may still hold the old model until they re-evaluate.
    old->deleteLater();
}

void TokensData::set_tokens(TableModel *model)
{
    if (model == nullptr || model == tokens_)
        return;
    model->setParent(this);
    TableModel *old = std::exchange(tokens_, model);
    set_selected_token_index(-1);
    emit tokens_changed();
    // Bindings may still hold the old model until they re-evaluate.
    old->deleteLater();
}
